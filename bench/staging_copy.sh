#!/bin/sh
# Benchmark of the staging copy under Wine: the wizard's clone against Wine's
# own xcopy /E /I /H on one generated tree (about 20,000 files, about 1 GB,
# three files over 100 MB), twice each in turn, plus the clone's peak memory
# over the whole tree and over small files alone. Everything it writes lives
# in one temporary folder, removed at the end.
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
done

# Small files only: if the peak grew with file size, this one would be far lower.
timed wine64 "$WORK/clone_timer.exe" "$(win "$WORK/src/pkg-00")" "$(win "$WORK/dst")" >/dev/null
small_peak=$(value peak_working_set_kib "$WORK/out")

best() { printf '%s\n' $1 | sort -n | head -1; }
xcopy_best=$(best "$xcopy_times")
clone_best=$(best "$clone_times")
largest=$(ls -S "$WORK"/src/resources/big/* | head -1)
echo "== result"
echo "tree: $(find "$WORK/src" -type f | wc -l) files, $(du -sb "$WORK/src" | cut -f1) bytes, largest file $(stat -c %s "$largest") bytes"
echo "best of two: xcopy $xcopy_best s, clone $clone_best s"
echo "ratio clone/xcopy: $(awk "BEGIN { printf \"%.2f\", $clone_best / $xcopy_best }")x (target: at most 1.0x)"
echo "clone peak working set: whole tree $(value peak_working_set_kib "$WORK/whole.out") KiB, small files only $small_peak KiB"
echo "clone peak private bytes, whole tree: $(value peak_private_kib "$WORK/whole.out") KiB"
echo "clone process max RSS as Linux counts it, whole tree: $clone_rss KiB"
