#!/usr/bin/env bash
# Two builds of one commit in different folders give the same bytes. The fresh
# clone's build (made by the demo) builds its package; a copy of that clone in
# another folder builds the package alone, configured the same way, with the
# release presets of docs/release.md; every file of the two ship folders (the
# modules, their symbols, the page, the install note, the zips and the .msi)
# must be identical, and neither folder may hold a file the other lacks.
#   same_package.sh WORK_DIR TARGET_GENERATION BUILD_TYPE SIGN_PFX
set -euo pipefail
work=$1 generation=$2 type=$3 pfx=$4
first="$work/src/build" copy="$work/copy" second="$work/copy/build-release"
rm -rf "$copy"
mkdir -p "$copy"
( cd "$work/src" && tar --exclude=./build -cf - . ) | ( cd "$copy" && tar -xf - )
settings=(-DTargetGeneration="$generation" -DCMAKE_BUILD_TYPE="$type" -DVANTRIX_SIGN_PFX="$pfx")
cmake -S "$work/src" -B "$first" "${settings[@]}" >/dev/null
( cd "$copy" && cmake --preset release "${settings[@]}" ) >/dev/null
( cd "$work/src" && cmake --build --preset default --target package -j"$(nproc)" ) >"$first/package.log" 2>&1 ||
  { tail -n 30 "$first/package.log"; exit 1; }
( cd "$copy" && cmake --build --preset release -j"$(nproc)" ) >"$second/package.log" 2>&1 ||
  { tail -n 30 "$second/package.log"; exit 1; }
status=0
files() { ( cd "$1" && find . -type f | LC_ALL=C sort ); }
# A build that made no .msi would compare equal all the same.
for dir in "$first/ship" "$second/ship"; do
  if [ -z "$(find "$dir" -maxdepth 1 -name '*-win64.msi')" ]; then
    echo "DIFFERENT: $dir holds no .msi"; status=1
  fi
done
if ! diff <(files "$first/ship") <(files "$second/ship"); then
  echo "DIFFERENT: the two ship folders do not hold the same files (above)"; status=1
fi
for f in $(files "$first/ship"); do
  if cmp -s "$first/ship/$f" "$second/ship/$f"; then
    echo "same: $f ($(stat -c %s "$first/ship/$f") bytes)"
  else
    echo "DIFFERENT: $f"; status=1
  fi
done
exit $status
