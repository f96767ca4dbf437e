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
WORK=$(mktemp -d /var/tmp/overlay-bench.XXXXXX)
trap 'WINEPREFIX=$WORK/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WORK"' EXIT INT TERM
. bench/wine_bench.sh

echo "== building the overlay probe"
build_probe bench/overlay_probe.cpp "$WORK/overlay_probe.exe" /usr/x86_64-w64-mingw32/lib/libz.a

prepare_wine_prefix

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
