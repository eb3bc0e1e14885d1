#!/usr/bin/env bash
# Two builds of one commit in different folders give the same bytes. The fresh
# clone's build (made by the demo) builds its package; a copy of that clone in
# another folder builds the package target alone, configured the same way; the
# modules, symbols, install notes and zips must be identical.
#   same_package.sh WORK_DIR TARGET_GENERATION BUILD_TYPE SIGN_PFX
set -euo pipefail
work=$1 generation=$2 type=$3 pfx=$4
first="$work/src/build" copy="$work/copy" second="$work/copy/build-package"
rm -rf "$copy"
mkdir -p "$copy"
( cd "$work/src" && tar --exclude=./build -cf - . ) | ( cd "$copy" && tar -xf - )
settings=(-DTargetGeneration="$generation" -DCMAKE_BUILD_TYPE="$type" -DVANTRIX_SIGN_PFX="$pfx")
cmake -S "$work/src" -B "$first" "${settings[@]}" >/dev/null
cmake --preset release -S "$copy" -B "$second" "${settings[@]}" >/dev/null
for b in "$first" "$second"; do
  cmake --build "$b" --target package -j"$(nproc)" >"$b/package.log" 2>&1 || { tail -n 30 "$b/package.log"; exit 1; }
done
status=0
for f in stage/VantrixPlugin.dll stage/INSTALL.txt VantrixPlugin.dll.debug $(cd "$first/ship" && ls *.zip); do
  if cmp -s "$first/ship/$f" "$second/ship/$f"; then
    echo "same: $f ($(stat -c %s "$first/ship/$f") bytes)"
  else
    echo "DIFFERENT: $f"; status=1
  fi
done
exit $status
