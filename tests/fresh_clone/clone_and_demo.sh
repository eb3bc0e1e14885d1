#!/usr/bin/env bash
# The README's first command as a new user meets it: scripts/demo in a fresh
# clone of this working tree, with nothing built and no build folder chosen;
# then the test preset (docs/testing.md) in that build.
# The clone is the committed HEAD plus the uncommitted changes and new files,
# so the demo runs the very sources that the rest of the tests run.
#   clone_and_demo.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
git clone -q --no-hardlinks "$src" "$work/src"
git -C "$src" diff HEAD --binary >"$work/uncommitted.patch"
if [ -s "$work/uncommitted.patch" ]; then git -C "$work/src" apply "$work/uncommitted.patch"; fi
( cd "$src" && git ls-files -z --others --exclude-standard | xargs -0 -r cp --parents -t "$work/src" )

status=0
env -u VANTRIX_BUILD_DIR bash "$work/src/scripts/demo" >"$work/demo.log" 2>&1 || status=$?
cat "$work/demo.log"
wine_log="$work/src/build/demo-wine.log"
if [ $status != 0 ]; then
  [ ! -s "$wine_log" ] || { echo "--- Wine's messages ($wine_log):"; cat "$wine_log"; }
  echo "scripts/demo exited with $status"
  exit 1
fi
grep -q '^Outcome: success\.' "$work/demo.log" || { echo "the demo's story did not end in success"; exit 1; }
# The output is the demo's story alone: Wine's own messages went to its log.
if grep -nE '^([0-9a-f]{4}:)?(err|warn|fixme|trace):|^wine: |The explorer process failed to start' "$work/demo.log"; then
  echo "the demo's output holds Wine's own messages (above), which belong in $wine_log"
  exit 1
fi

# The test preset finds that build's tests and runs one.
( cd "$work/src" && ctest --preset default -R '^layers$' ) >"$work/ctest-preset.log" 2>&1 ||
  { cat "$work/ctest-preset.log"; echo "ctest --preset default failed in the fresh clone"; exit 1; }
grep -q '100% tests passed, 0 tests failed out of 1' "$work/ctest-preset.log" ||
  { cat "$work/ctest-preset.log"; echo "ctest --preset default did not run the layers test"; exit 1; }
