#!/bin/sh
# Benchmark of the staging copy under Wine: the wizard's clone against Wine's
# own xcopy /E /I /H and against native cp -r on one generated tree (about
# 20,000 files, about 1 GB, three files over 100 MB), twice each in turn, plus
# the clone's peak memory over the whole tree and over small files alone, and
# where its time goes: the big files alone (bytes) against the small files
# alone (per-file calls). Everything it writes lives in one temporary folder,
# removed at the end.
#   bench/staging_copy.sh [WORK_PARENT]   (default /var/tmp)
set -eu
cd "$(dirname "$0")/.."
WORK=$(mktemp -d "${1:-/var/tmp}/staging-bench.XXXXXX")
trap 'WINEPREFIX=$WORK/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WORK"' EXIT INT TERM
. bench/wine_bench.sh

echo "== building the clone timer"
build_probe bench/clone_timer.cpp "$WORK/clone_timer.exe"

echo "== generating the tree"
python3 bench/make_tree.py "$WORK/src"

prepare_wine_prefix

timed() { python3 bench/timed.py "$WORK/out" "$@"; }
fresh() { rm -rf "$WORK/dst"; sync; }
same() { diff -r "$WORK/src" "$WORK/dst" >/dev/null || { echo "$1's copy differs from the source"; exit 1; }; }

cat "$WORK"/src/resources/big/* >/dev/null  # the same warm cache for everyone
fresh
xcopy_times=""
clone_times=""
cp_times=""
for round in 1 2; do
  measured=$(timed wine64 xcopy /E /I /H /Q "$(win "$WORK/src")" "$(win "$WORK/dst")")
  set -- $measured
  same xcopy
  echo "round $round: xcopy $1 s"
  xcopy_times="$xcopy_times $1"
  fresh
  measured=$(timed wine64 "$WORK/clone_timer.exe" "$(win "$WORK/src")" "$(win "$WORK/dst")")
  set -- $measured
  same clone
  echo "round $round: clone $1 s (inside: $(value clone_ms "$WORK/out") ms)"
  clone_times="$clone_times $1"
  clone_rss=$2
  cp "$WORK/out" "$WORK/whole.out"
  fresh
  measured=$(timed cp -r "$WORK/src" "$WORK/dst")
  set -- $measured
  same "cp -r"
  echo "round $round: cp -r $1 s"
  cp_times="$cp_times $1"
  fresh
done

# Small files only: if the peak grew with file size, this one would be far lower.
timed wine64 "$WORK/clone_timer.exe" "$(win "$WORK/src/pkg-00")" "$(win "$WORK/dst")" >/dev/null
small_peak=$(value peak_working_set_kib "$WORK/out")

# Where the clone's time goes: the three big files alone are nearly all bytes,
# the small files alone mostly per-file calls; each against cp -r of the same
# (the clone timed inside, without Wine's start).
mv "$WORK/src/resources/big" "$WORK/big"
part() {  # part TREE: prints "files bytes clone_ms cp_ms"
  tree=$1
  timed wine64 "$WORK/clone_timer.exe" "$(win "$tree")" "$(win "$WORK/dst")" >/dev/null
  part_clone_ms=$(value clone_ms "$WORK/out")
  fresh
  set -- $(timed cp -r "$tree" "$WORK/dst")
  fresh
  echo "$(find "$tree" -type f | wc -l) $(du -sb "$tree" | cut -f1) $part_clone_ms $(awk "BEGIN { print $1 * 1000 }")"
}
big_part=$(part "$WORK/big")
small_part=$(part "$WORK/src")
mv "$WORK/big" "$WORK/src/resources/big"

best() { printf '%s\n' $1 | sort -n | head -1; }
xcopy_best=$(best "$xcopy_times")
clone_best=$(best "$clone_times")
cp_best=$(best "$cp_times")
largest=$(ls -S "$WORK"/src/resources/big/* | head -1)
echo "== result"
echo "tree: $(find "$WORK/src" -type f | wc -l) files, $(du -sb "$WORK/src" | cut -f1) bytes, largest file $(stat -c %s "$largest") bytes"
echo "best of two: xcopy $xcopy_best s, clone $clone_best s, cp -r $cp_best s"
echo "ratio clone/xcopy: $(awk "BEGIN { printf \"%.2f\", $clone_best / $xcopy_best }")x (target: at most 1.0x)"
echo "ratio clone/cp: $(awk "BEGIN { printf \"%.2f\", $clone_best / $cp_best }")x"
# Bytes move at the big files' rate; what the small files take beyond that is per-file cost.
awk -v big="$big_part" -v small="$small_part" 'BEGIN {
  split(big, b, " "); split(small, s, " ")
  printf "where the time goes: %d big files, %.0f MB: clone %.2f s (%.0f MB/s), cp -r %.2f s (%.0f MB/s)\n",
    b[1], b[2] / 1e6, b[3] / 1000, b[2] / 1e3 / b[3], b[4] / 1000, b[2] / 1e3 / b[4]
  printf "                     %d small files, %.0f MB: clone %.2f s, cp -r %.2f s\n",
    s[1], s[2] / 1e6, s[3] / 1000, s[4] / 1000
  printf "per file beyond its bytes: clone %.3f ms, cp -r %.3f ms\n",
    (s[3] - s[2] * b[3] / b[2]) / s[1], (s[4] - s[2] * b[4] / b[2]) / s[1]
}'
echo "clone peak working set: whole tree $(value peak_working_set_kib "$WORK/whole.out") KiB, small files only $small_peak KiB"
echo "clone peak private bytes, whole tree: $(value peak_private_kib "$WORK/whole.out") KiB"
echo "clone process max RSS as Linux counts it, whole tree: $clone_rss KiB"
