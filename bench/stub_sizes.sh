#!/usr/bin/env bash
# What each decoder adds to a stub: relinks a built stub with the method table compiled for
# every set of decoders (none, each alone, all) and prints the stripped sizes. Nothing in the
# build folder changes; the variants are written to a temporary folder.
# Usage: bench/stub_sizes.sh BUILD_DIR TARGET   (e.g. build/win32 bin/kelvane.exe, build/linux bin/kelvane)
set -euo pipefail
build=$(realpath "$1")
target=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build"
commands=$(ninja -t commands "$target")
compile=$(grep -m 1 'codecs/entry_decoder.cpp' <<<"$commands")  # grep | head dies of SIGPIPE under pipefail
link=$(tail -n 1 <<<"$commands")
link=${link#: && }
link=${link%% && :*}
all=$(grep -oE 'ARKWELL_HAVE_(BZIP2|LZMA|ZSTD|DEFLATE64|PPMD)' <<<"$compile" | sort -u | tr '\n' ' ')
printf '%-40s %10s %10s\n' decoders bytes "vs none"
base=""
for set in "" $all "$all"; do
  cmd=$compile
  for d in $all; do
    [[ " $set " == *" $d "* ]] || cmd=${cmd//-D$d=1/}
  done
  obj="$work/entry_decoder.o"
  cmd=$(sed -E "s# -o [^ ]+entry_decoder.cpp.o(bj)? # -o $obj #; s# -MF [^ ]+##; s# -MD##; s# -MT [^ ]+##" <<<"$cmd")
  eval "$cmd"
  out="$work/stub"
  [[ "$target" == *.exe ]] && out="$work/stub.exe"
  # The variant's table comes first on the command line, so the library's copy is never pulled.
  relink=$(sed -E "s# -o [^ ]+ # $obj -o $out #" <<<"$link")
  eval "$relink" >/dev/null 2>&1 || eval "$relink"
  size=$(stat -c %s "$out")
  [ -n "$base" ] || base=$size
  name=$(sed -E 's/ARKWELL_HAVE_//g; s/^ *$/stored, deflate only/; s/ +$//' <<<"$set")
  [ "$set" = "$all" ] && [ -n "$set" ] && name="all: $name"
  printf '%-40s %10d %+10d\n' "$name" "$size" $((size - base))
done
