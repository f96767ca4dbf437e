#!/bin/sh
# Peak memory of the payload overlay under Wine against Info-ZIP's unzip on the
# same archives: one archive whose largest entry is 1 MB and one whose largest
# is 9.9 MB (just under the wizard's limit). The overlay holds one entry at a
# time, so its peak should grow by about the entry's growth and no more;
# unzip streams, so its peak should hardly grow. Everything it writes lives in
# one temporary folder, removed at the end.
#   bench/overlay_memory.sh
set -eu
cd "$(dirname "$0")/.."
BUILD=$PWD/build/bench-win
WORK=$(mktemp -d /var/tmp/overlay-bench.XXXXXX)
trap 'WINEPREFIX=$WORK/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WORK"' EXIT INT TERM

echo "== building the overlay probe"
cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DWIZARD_DIST_DIR="$BUILD/dist" >/dev/null
cmake --build "$BUILD" --target wizard_core -j2 >/dev/null
x86_64-w64-mingw32-g++ -std=c++17 -O2 -municode -static -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 \
  -I src -o "$WORK/overlay_probe.exe" bench/overlay_probe.cpp "$BUILD/libwizard_core.a" \
  /usr/x86_64-w64-mingw32/lib/libz.a

export WINEPREFIX="$WORK/prefix" WINEARCH=win64 WINEDEBUG=-all HOME="$WORK/home" LANG=C.UTF-8 \
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" DISPLAY=
PATH=/usr/lib/wine:$PATH
mkdir -p "$HOME"
echo "== preparing a Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -p 60 2>/dev/null || true

win() { printf 'Z:%s' "$1" | tr / '\\'; }
value() { grep "^$1 " "$2" | cut -d' ' -f2; }
for size in 1000000 9900000; do
  python3 bench/make_payload.py "$WORK/payload-$size.zip" "$size"
  mkdir -p "$WORK/stage-$size" "$WORK/unzip-$size"
  wine64 "$WORK/overlay_probe.exe" "$(win "$WORK/payload-$size.zip")" "$(win "$WORK/stage-$size")" \
    >"$WORK/probe-$size.out"
  unzip_rss=$(python3 bench/timed.py "$WORK/unzip.out" unzip -q -o "$WORK/payload-$size.zip" -d "$WORK/unzip-$size" |
    cut -d' ' -f2)
  diff -r "$WORK/stage-$size" "$WORK/unzip-$size" >/dev/null || { echo "the overlay's files differ from unzip's"; exit 1; }
  loaded=$(value loaded_kib "$WORK/probe-$size.out")
  peak=$(value peak_kib "$WORK/probe-$size.out")
  echo "largest entry $size bytes: overlay peak $peak KiB (after loading the archive $loaded KiB, growth $((peak - loaded)) KiB); unzip max RSS $unzip_rss KiB"
  eval "overlay_growth_$size=$((peak - loaded)) unzip_$size=$unzip_rss"
done

entry_growth=$(( (9900000 - 1000000) / 1024 ))
overlay_growth=$((overlay_growth_9900000 - overlay_growth_1000000))
unzip_growth=$((unzip_9900000 - unzip_1000000))
echo "== result"
echo "largest entry grew by $entry_growth KiB"
echo "overlay peak grew by $overlay_growth KiB: ratio to the entry's growth $(awk "BEGIN { printf \"%.2f\", $overlay_growth / $entry_growth }") (one entry held at a time: about 1.0)"
echo "unzip (reference) max RSS grew by $unzip_growth KiB: ratio $(awk "BEGIN { printf \"%.2f\", $unzip_growth / $entry_growth }")"
