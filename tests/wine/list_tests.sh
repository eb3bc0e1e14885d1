#!/usr/bin/env bash
# Writes the tests a GoogleTest program holds, one "Suite.Name" a line, as the
# program itself lists them under Wine, so that a test added to its file cannot
# go unrun. The build's prefix is made first when it does not exist yet (a fresh
# clone's first build). A listing that fails or holds no test fails, and leaves
# no list behind.
#   list_tests.sh WINE_PREFIX_SCRIPT WINE_RUN PROGRAM LIST
set -euo pipefail
prefix=$1 run=$2 program=$3 list=$4
rm -f "$list"
"$prefix" ready
# Wine hands the program's line ends on as they are: CR LF.
listing=$(timeout 120 "$run" "$program" --gtest_list_tests </dev/null | tr -d '\r')
# "Suite." lines, each followed by its "  Name" lines; either may end in a "# ..." comment.
names=$(awk '/^Running main\(\)/ { next } /^[^ ]/ { suite = $1; next } /^  [^ ]/ { print suite $1 }' <<<"$listing")
if [ -z "$names" ]; then
  { echo "$program lists no tests:"; echo "$listing"; } >&2
  exit 1
fi
printf '%s\n' "$names" >"$list.new"
mv "$list.new" "$list"
