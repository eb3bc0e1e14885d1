#!/usr/bin/env bash
# The private apt state that scripts/setup fetches pugixml's source in, made on
# fixture machines: machines/<case>/ stands for a machine's /etc/apt, lists/ for
# its apt lists. No download: apt only says what an update would fetch.
#   check_deb_src.sh SOURCE_DIR WORK_DIR CASE
# CASE is a folder of machines/, or "enabled" for each spelling of a stanza's
# Enabled field. On a machine, the state's entries must be expected/<case>.sources
# (the mirror, suites, components and keyring of its Debian entries, nothing of
# other archives); apt must read them without a word and would fetch the
# indexes of expected/<case>.uris and nothing else; the machine's files stay as
# they were, and its apt reads them still. machines/broken is a machine whose
# apt an older set-up stopped: setup stops there too, says why and changes nothing.
set -euo pipefail
src=$1 work=$2 case=$3
here="$src/tests/setup"
lists="$here/lists"
rm -rf "$work"
mkdir -p "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }

# apt on a machine's own folders, or on the private state made from them.
machine_apt() { apt-get -o Dir::Etc::sourcelist="$1/sources.list" -o Dir::Etc::sourceparts="$1/sources.list.d" \
                        -o Dir::State::Lists="$lists" -o Debug::NoLocking=1 "${@:2}"; }
private_apt() { bash "$src/scripts/apt-debian-src" "$work/state" --etc "$1" --lists "$lists" -- -o Debug::NoLocking=1 "${@:2}"; }
# What an update would fetch, one URI a line, whatever the compression.
fetched() { grep -o "^'[^']*'" | tr -d "'" | sed -E 's#/(Sources|Packages)\.[a-z0-9]+$#/\1#' | sort; }

if [ "$case" = enabled ]; then
  # Each spelling apt reads as false turns the stanza off; any other leaves it on.
  # Whatever the table says, apt's own reading of the machine must agree.
  machine="$work/etc"
  mkdir -p "$machine/sources.list.d"
  while read -r value on; do
    [ "$value" = "''" ] && value=""
    cat >"$machine/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: http://mirror.invalid/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.invalid/debian
Suites: trixie
Components: main
Enabled: $value
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    ours=0 apts=0
    entries=$(bash "$src/scripts/debian-deb-src" --etc "$machine" --lists "$lists")
    uris=$(machine_apt "$machine" update --print-uris 2>/dev/null)
    grep -q '^Suites:.*trixie' <<<"$entries" && ours=1
    grep -q '/dists/trixie/' <<<"$uris" && apts=1
    [ $ours = "$on" ] || fail "Enabled: \"$value\" reads as $([ $ours = 1 ] && echo on || echo off)"
    [ $apts = "$on" ] || fail "apt reads Enabled: \"$value\" as $([ $apts = 1 ] && echo on || echo off), not as this table says"
  done <<'EOF'
no 0
No 0
NO 0
false 0
False 0
off 0
OFF 0
without 0
Without 0
disable 0
DISABLE 0
0 0
00 0
0x0 0
yes 1
true 1
on 1
with 1
enable 1
1 1
2 1
nope 1
disabled 1
'' 1
EOF
  exit $status
fi

# Only a copy of the machine is used, and it must come out as it went in.
cp -r "$here/machines/$case" "$work/etc"
machine="$work/etc"

if [ "$case" = broken ]; then
  # apt cannot read this machine's entries: setup stops before it installs or
  # fetches anything, with apt's own words and the older set-up's file named.
  printf 'Dir::Etc::sourcelist "%s/sources.list";\nDir::Etc::sourceparts "%s/sources.list.d";\n' "$machine" "$machine" >"$work/apt.conf"
  if APT_CONFIG="$work/apt.conf" bash "$src/scripts/setup" >"$work/setup.out" 2>&1; then
    fail "setup went on though apt cannot read the machine's entries"
  fi
  grep -q '^E: Conflicting values set for option Signed-By' "$work/setup.out" || fail "setup does not say what apt said"
  grep -qF "wrote $machine/sources.list.d/vantrix-deb-src.sources" "$work/setup.out" || fail "setup does not name the older set-up's file"
  [ $status = 0 ] || cat "$work/setup.out"
  diff -r "$here/machines/$case" "$machine" || fail "the machine's apt folder changed"
  exit $status
fi
machine_apt "$machine" update --print-uris >/dev/null 2>"$work/machine.err" ||
  { fail "the fixture machine's own apt does not read its entries:"; cat "$work/machine.err"; }

if private_apt "$machine" update --print-uris >"$work/uris" 2>"$work/apt.err"; then
  if [ -s "$work/apt.err" ]; then fail "apt has something to say about the private state:"; cat "$work/apt.err"; fi
else
  fail "apt does not read the private state:"; cat "$work/apt.err"
fi
sed "s|$machine/|ETC/|g" "$work/state/debian-src.sources" >"$work/entries.sources"
diff -u "$here/expected/$case.sources" "$work/entries.sources" ||
  fail "the private state's entries differ from expected/$case.sources"
diff -u "$here/expected/$case.uris" <(fetched <"$work/uris") ||
  fail "an update in the private state would fetch other indexes than expected/$case.uris"

diff -r "$here/machines/$case" "$machine" || fail "the machine's apt folder changed"
machine_apt "$machine" update --print-uris >/dev/null 2>"$work/machine-after.err" ||
  { fail "the machine's apt no longer reads its entries:"; cat "$work/machine-after.err"; }
exit $status
