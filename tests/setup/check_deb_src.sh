#!/usr/bin/env bash
# scripts/debian-deb-src on fixtures: etc/ stands for /etc/apt, lists/ for
# apt's lists. The deb-src entries it derives keep the mirror, the suites, the
# components and the keyring of the Debian entries, leave out other archives
# and entries that have sources already, and apt reads them as they are.
#   check_deb_src.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
here="$src/tests/setup"
rm -rf "$work"
mkdir -p "$work"
cp -r "$here/etc" "$work/etc"
ours="$work/etc/sources.list.d/vantrix-deb-src.sources"
derive() { bash "$src/scripts/debian-deb-src" --etc "$work/etc" --lists "$here/lists" "$@" | sed "s|$work/etc/|ETC/|"; }
status=0
fail() { echo "FAIL: $*"; status=1; }

derive >"$work/beside.sources"
diff -u "$here/expected-beside.sources" "$work/beside.sources" || fail "beside the file setup wrote before"
derive --skip "$ours" >"$work/replacing.sources"
diff -u "$here/expected-replacing.sources" "$work/replacing.sources" || fail "replacing the file setup wrote before"

# apt takes them beside the entries they were made from (no conflicting keyring,
# no index configured twice) and would fetch the Debian sources from the mirror only.
cp "$work/replacing.sources" "$ours"
apt=(apt-get -o Dir::Etc::sourcelist="$work/etc/sources.list" -o Dir::Etc::sourceparts="$work/etc/sources.list.d"
     -o Dir::State::Lists="$work/lists" -o Debug::NoLocking=1)
mkdir -p "$work/lists"
if "${apt[@]}" update --print-uris >"$work/uris" 2>"$work/apt.err"; then
  if [ -s "$work/apt.err" ]; then fail "apt complains about the derived entries:"; cat "$work/apt.err"; fi
else
  fail "apt does not read the derived entries:"; cat "$work/apt.err"
fi
sources=$(grep -o "^'[^']*/source/Sources.xz'" "$work/uris" | sort)
expected="'http://mirror.invalid/debian-security/dists/bookworm-security/main/source/Sources.xz'
'http://mirror.invalid/debian/dists/bookworm-backports/main/source/Sources.xz'
'http://mirror.invalid/debian/dists/bookworm-updates/main/source/Sources.xz'
'http://mirror.invalid/debian/dists/bookworm/contrib/source/Sources.xz'
'http://mirror.invalid/debian/dists/bookworm/main/source/Sources.xz'
'http://mirror.invalid/debian_ports/dists/bookworm/main/source/Sources.xz'"
[ "$sources" = "$expected" ] || fail "apt would fetch sources from:
$sources"

# Run again, with every Debian entry served: nothing more to add.
derive --skip "$work/none" >"$work/again.sources"
[ ! -s "$work/again.sources" ] || { fail "a second run adds more:"; cat "$work/again.sources"; }
exit $status
