#!/bin/bash
# Builds the wizard twice from clean trees and checks the update payload, the
# logo files and the program icon: the archive's form and entries (Python's
# zipfile, Info-ZIP's unzip, zipdetails and our own reader), the icon with
# ImageMagick and wrestool, the WebP image, and that both builds give the
# same bytes. Then a release signed with a throwaway certificate: its
# signatures, the signed firewall.exe inside its payload, signing that gives
# the same bytes twice, and its whole success road under Wine.
# Last line: "payload: N passed, N failed".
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

# ---- the signed release
signing=$work/signing
rm -rf "$signing"
mkdir -p "$signing/tmp"
# Quotes, a dollar sign and blanks: the password must pass through untouched.
password='pass "word" $HOME x'

certificate() {  # certificate <name> <subject>
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" \
    -addext extendedKeyUsage=codeSigning -addext keyUsage=critical,digitalSignature \
    -keyout "$signing/$1.key" -out "$signing/$1.pem" >/dev/null 2>&1
}
certificate publisher "Wrenbarrow Test Publisher" &&
  certificate stranger "Someone Else" &&
  PASSWORD=$password openssl pkcs12 -export -inkey "$signing/publisher.key" -in "$signing/publisher.pem" \
    -passout env:PASSWORD -out "$signing/publisher.pfx"
report "a throwaway certificate in a PFX with a password" $?

sign_env=(env WIZARD_SIGN_PFX="$signing/publisher.pfx" WIZARD_SIGN_PASSWORD="$password" TMPDIR="$signing/tmp")
"${sign_env[@]}" "$repo/scripts/release.sh" "$signing/release" >"$signing/build.log" 2>&1
report "scripts/release.sh builds a signed release" $?
[ "$failed" -eq 0 ] || { tail -20 "$signing/build.log"; finish; }

release=$signing/release
signed_exe=$release/dist/Wrenbarrow-0.27.0-upgrade.exe
unsigned_exe=$release/win/unsigned/Wrenbarrow-0.27.0-upgrade.exe
signed_firewall=$release/win/payload/signed/firewall.exe

# firewall.exe as the signed wizard carries it: the release's archive must lie
# in the program whole, and its entry is what verify is asked about below.
python3 - "$signed_exe" "$release/win/payload/payload.zip" "$signing/firewall-from-payload.exe" <<'PY'
import io, sys, zipfile
program, archive = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
if archive not in program:
    sys.exit("the archive is not in the signed program")
open(sys.argv[3], "wb").write(zipfile.ZipFile(io.BytesIO(archive)).read("firewall.exe"))
PY
cmp -s "$signing/firewall-from-payload.exe" "$signed_firewall" &&
  ! cmp -s "$signed_firewall" "$release/win/payload/firewall.exe"
report "the payload in the signed wizard holds the signed firewall.exe" $?

verify() {  # verify <program> <certificate> <description>
  local output
  output=$(osslsigncode verify -CAfile "$2" -in "$1" 2>&1) &&
    grep -q "Signature verification: ok" <<<"$output" &&
    grep -q "Message digest algorithm *: SHA256" <<<"$output" &&
    grep -q "Subject: /CN=Wrenbarrow Test Publisher" <<<"$output" &&
    grep -q "Text description: $3\$" <<<"$output"
}
verify "$signed_exe" "$signing/publisher.pem" "Wrenbarrow v0.27.0 upgrade wizard"
report "osslsigncode verify accepts the wizard: SHA-256, publisher, description" $?
verify "$signing/firewall-from-payload.exe" "$signing/publisher.pem" "Wrenbarrow firewall rule"
report "osslsigncode verify accepts the payload's firewall.exe: SHA-256, publisher, description" $?
! osslsigncode verify -CAfile "$signing/stranger.pem" -in "$signed_exe" >/dev/null 2>&1 &&
  ! osslsigncode verify -CAfile "$signing/stranger.pem" -in "$signing/firewall-from-payload.exe" >/dev/null 2>&1
report "osslsigncode verify refuses both against another certificate" $?

! grep -qF "$password" "$signing/build.log" && [ -z "$(ls -A "$signing/tmp")" ]
report "the password is neither printed nor left in a file" $?

description="Wrenbarrow v0.27.0 upgrade wizard"
"${sign_env[@]}" "$repo/scripts/sign.sh" "$unsigned_exe" "$signing/again-1.exe" "$description" &&
  "${sign_env[@]}" "$repo/scripts/sign.sh" "$unsigned_exe" "$signing/again-2.exe" "$description" &&
  cmp -s "$signing/again-1.exe" "$signing/again-2.exe" && cmp -s "$signing/again-1.exe" "$signed_exe"
report "signing the same build twice without a timestamp gives the same bytes" $?

# The same key on a token (SoftHSM) signs through PKCS#11 as the PFX does:
# RSA signatures are deterministic, so the bytes match.
token=$signing/token
pin=24681357
mkdir -p "$token/objects"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$token/objects" \
  >"$token/softhsm2.conf"
export SOFTHSM2_CONF=$token/softhsm2.conf
softhsm2-util --init-token --free --label wizard --pin "$pin" --so-pin 13572468 >/dev/null &&
  softhsm2-util --import "$signing/publisher.key" --token wizard --label publisher --id 01 --pin "$pin" >/dev/null &&
  env WIZARD_SIGN_PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so \
    WIZARD_SIGN_PKCS11_KEY="pkcs11:token=wizard;object=publisher;type=private" \
    WIZARD_SIGN_CERTS="$signing/publisher.pem" WIZARD_SIGN_PASSWORD="$pin" TMPDIR="$signing/tmp" \
    "$repo/scripts/sign.sh" "$unsigned_exe" "$signing/token.exe" "$description" >"$token/sign.log" 2>&1 &&
  cmp -s "$signing/token.exe" "$signed_exe" && [ -z "$(ls -A "$signing/tmp")" ]
report "a PKCS#11 token holding the same key signs the same bytes" $?
unset SOFTHSM2_CONF

# The success road compares the installed files with the archive it finds in
# the program, so it shows that the appended signature leaves the payload found.
wine_log=$signing/wine.log
WIZARD_BUILD_DIR=$work/first/win WIZARD_EXE=$signed_exe bash "$repo/tests/wine/run.sh" \
  test_launch.SuccessRoadTest.test_a_complete_run_updates_starts_the_app_and_leaves_only_backup_logs_and_shortcut \
  >"$wine_log" 2>&1
grep -qx "wine: 1 passed, 0 failed" "$wine_log"
status=$?
report "the signed wizard runs the whole success road under Wine" $status
[ "$status" -eq 0 ] || tail -30 "$wine_log"

finish
