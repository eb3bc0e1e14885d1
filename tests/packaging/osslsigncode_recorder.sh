#!/usr/bin/env bash
# Stands in for osslsigncode in the signing test: adds its arguments to
# $VX_ARGS_LOG, one a line after a "=== call" line (one run a module), with the
# modes of the password file and of its folder, then runs the real one
# ($VX_REAL_OSSLSIGNCODE) without the timestamp server, which the tests cannot
# reach.
set -u
printf '=== call\n' >>"$VX_ARGS_LOG"
args=()
while [ $# -gt 0 ]; do
  printf 'arg: %s\n' "$1" >>"$VX_ARGS_LOG"
  case $1 in
    -readpass)
      if [ $# -gt 1 ]; then
        printf 'arg: %s\nmodes: %s %s\n' "$2" "$(stat -c %a "$2")" "$(stat -c %a "$(dirname "$2")")" >>"$VX_ARGS_LOG"
        args+=("$1" "$2")
        shift
      fi ;;
    -ts | -t)
      if [ $# -gt 1 ]; then
        printf 'arg: %s\n' "$2" >>"$VX_ARGS_LOG"
        shift
      fi ;;
    *) args+=("$1") ;;
  esac
  shift
done
exec "$VX_REAL_OSSLSIGNCODE" "${args[@]}"
