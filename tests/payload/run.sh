#!/bin/bash
# Builds the wizard twice from clean trees and checks the update payload, the
# logo files and the program icon: the archive's form and entries (Python's
# zipfile, Info-ZIP's unzip, zipdetails and our own reader), the icon with
# ImageMagick and wrestool, the WebP image, and that both builds give the
# same bytes. Last line: "payload: N passed, N failed".
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$repo/build/payload-check
passed=0
failed=0

report() {  # report <name> <status>
  if [ "$2" -eq 0 ]; then
    echo "PASS $1"
    passed=$((passed + 1))
  else
    echo "FAIL $1"
    failed=$((failed + 1))
  fi
}

clean_build() {  # clean_build <dir>
  rm -rf "$1"
  mkdir -p "$1"
  cmake -S "$repo" -B "$1/win" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DWIZARD_DIST_DIR="$1/dist" >"$1/build.log" 2>&1 &&
    cmake --build "$1/win" -j2 >>"$1/build.log" 2>&1
}

finish() {
  echo "payload: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# The second tree lies elsewhere, so that a build path leaking into the
# output shows up as a difference.
clean_build "$work/first"; report "first clean build" $?
clean_build "$work/second-tree"; report "second clean build" $?
[ "$failed" -eq 0 ] || finish

exe=$work/first/dist/Wrenbarrow-0.27.0-upgrade.exe
payload=$work/first/win/payload

cmp -s "$payload/payload.zip" "$work/second-tree/win/payload/payload.zip"
report "two builds give the same archive" $?
cmp -s "$exe" "$work/second-tree/dist/Wrenbarrow-0.27.0-upgrade.exe"
report "two builds give the same program" $?

unzip -tq "$payload/payload.zip" >/dev/null
report "unzip -t accepts the archive" $?

# zipdetails prints every header field; extra fields show as a nonzero
# "Extra Length", data descriptors as records of their own.
details=$(zipdetails "$payload/payload.zip")
! grep -q "DATA DESCRIPTOR" <<<"$details" &&
  ! grep -E "Extra Length +[0-9A-F]+" <<<"$details" | grep -vqE "Extra Length +0+$" &&
  [ "$(grep -c "Extra Length" <<<"$details")" -gt 0 ]
report "zipdetails shows no extra fields and no data descriptors" $?

frames=$(identify -format '%m %w %h %z %[channels]\n' "$payload/logo.ico" 2>/dev/null)
expected_frames=$(for side in 16 24 32 48 64 128 256; do echo "PNG $side $side 8 srgba"; done)
[ "$frames" = "$expected_frames" ]
report "identify reads logo.ico as seven 8-bit RGBA PNGs, 16 to 256" $?

webp=$(webpinfo "$payload/logo.webp" 2>/dev/null)
grep -q "Width: 64$" <<<"$webp" && grep -q "Height: 64$" <<<"$webp" &&
  grep -q "No error detected" <<<"$webp"
report "logo.webp is a valid 64 by 64 WebP image" $?

while read -r status name; do
  if [ "$status" = PASS ]; then report "$name" 0; else report "$name" 1; fi
done < <(python3 "$repo/tests/payload/check_payload.py" "$repo" "$work/first/win" "$exe" ||
  echo "FAIL check_payload.py ran to its end")

finish
