#!/usr/bin/env bash
# The layers check refuses a raw registry call outside base/: a copy of the
# sources' layer table and folders, one file of which calls the registry
# itself, must fail it, naming that file; the same copy without the call passes.
#   tests/layers/raw_registry_case.sh SOURCE_DIR
set -euo pipefail
src="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs"
cp "$src/docs/architecture.md" "$tree/docs/"
while read -r folder; do
  mkdir -p "$tree/$folder"
  cp "$src/$folder/CMakeLists.txt" "$tree/$folder/"
done < <(sed -nE 's/^\|[[:space:]]*[0-9]+[[:space:]]*\|[[:space:]]*`([^`/]+)\/`[[:space:]]*\|.*/\1/p' "$src/docs/architecture.md")
printf '#include <windows.h>\nvoid Tidy(HKEY key) { ::RegDeleteValueW(key, L"x"); }\n' >"$tree/base/tidy.cpp"
printf 'void Keep() {}\n' >"$tree/settings/store.cpp"
bash "$src/tests/layers/check_layers" "$tree" || { echo "base/ may call the registry, and the rest is clean: yet refused"; exit 1; }
printf 'void Store(HKEY key) {\n    RegSetValueExW (key, L"x", 0, REG_SZ, nullptr, 0);\n}\n' >"$tree/settings/store.cpp"
if out=$(bash "$src/tests/layers/check_layers" "$tree"); then
  echo "a raw registry call in settings/ passed the check"; exit 1
fi
grep -q '^settings/store.cpp:2: calls the registry itself' <<<"$out" || { echo "refused, but not for the call: $out"; exit 1; }
echo "a raw registry call outside base/ is refused"
