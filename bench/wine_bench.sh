# Shared by the benchmarks (sourced, with WORK set to their temporary folder):
# building a probe against the Windows wizard_core, a throwaway Wine prefix in
# WORK, and small helpers for reading results.

BUILD=$PWD/build/bench-win

# build_probe SOURCE OUTPUT [EXTRA_LIBRARY...]
build_probe() {
  source=$1 output=$2
  shift 2
  cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DWIZARD_DIST_DIR="$BUILD/dist" >/dev/null
  cmake --build "$BUILD" --target wizard_core -j2 >/dev/null
  x86_64-w64-mingw32-g++ -std=c++17 -O2 -municode -static -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 \
    -I src -o "$output" "$source" "$BUILD/libwizard_core.a" "$@"
}

prepare_wine_prefix() {
  export WINEPREFIX="$WORK/prefix" WINEARCH=win64 WINEDEBUG=-all HOME="$WORK/home" LANG=C.UTF-8 \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" DISPLAY=
  PATH=/usr/lib/wine:$PATH
  mkdir -p "$HOME"
  echo "== preparing a Wine prefix"
  wineboot -i >/dev/null 2>&1
  wineserver -p 60 2>/dev/null || true
}

win() { printf 'Z:%s' "$1" | tr / '\\'; }
value() { grep "^$1 " "$2" | cut -d' ' -f2; }
