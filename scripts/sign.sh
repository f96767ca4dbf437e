#!/usr/bin/env bash
# Signs one Windows program with Authenticode (SHA-256) by the certificate
# that the environment names:
#   WIZARD_SIGN_PFX          a PKCS#12 file with the key and its certificate chain, or
#   WIZARD_SIGN_PKCS11_MODULE, WIZARD_SIGN_PKCS11_KEY, WIZARD_SIGN_CERTS
#                            a hardware token: its PKCS#11 module, the key's
#                            pkcs11: URI and the certificate chain as PEM
#   WIZARD_SIGN_PASSWORD     the PFX's password or the token's PIN (optional)
#   WIZARD_SIGN_TIMESTAMP    an RFC 3161 timestamp server (optional)
# The publisher Windows shows is the certificate's subject; the description
# is the name its administrator prompt gives the program.
#   sign.sh IN OUT DESCRIPTION   sign IN into OUT
#   sign.sh --check              say in one line what is missing, if anything
set -euo pipefail

certificate_problem() {
  if [[ -n ${WIZARD_SIGN_PFX:-} ]]; then
    [[ -r $WIZARD_SIGN_PFX ]] || echo "sign: WIZARD_SIGN_PFX names no readable file: $WIZARD_SIGN_PFX"
  elif [[ -n ${WIZARD_SIGN_PKCS11_MODULE:-} ]]; then
    [[ -n ${WIZARD_SIGN_PKCS11_KEY:-} && -r ${WIZARD_SIGN_CERTS:-} ]] ||
      echo "sign: a token needs WIZARD_SIGN_PKCS11_KEY and WIZARD_SIGN_CERTS besides WIZARD_SIGN_PKCS11_MODULE"
  else
    echo "sign: no certificate: set WIZARD_SIGN_PFX (and WIZARD_SIGN_PASSWORD), or WIZARD_SIGN_PKCS11_MODULE, WIZARD_SIGN_PKCS11_KEY and WIZARD_SIGN_CERTS"
  fi
}

if [[ ${1:-} == --check ]]; then
  problem=$(certificate_problem)
  [[ -z $problem ]] || { echo "$problem" >&2; exit 1; }
  exit 0
fi
[[ $# -eq 3 ]] || { echo "usage: sign.sh IN OUT DESCRIPTION | sign.sh --check" >&2; exit 2; }
in=$1 out=$2 description=$3
problem=$(certificate_problem)
[[ -z $problem ]] || { echo "$problem" >&2; exit 1; }
# osslsigncode stores the description as ASCII; Korean would reach the prompt garbled.
LC_ALL=C grep -q '^[ -~]*$' <<<"$description" || { echo "sign: the description must be ASCII: $description" >&2; exit 2; }

# Without a timestamp the signature carries the sources' date, not the clock's,
# so the same build signed twice gives the same bytes.
signing_time=${SOURCE_DATE_EPOCH:-$(git -C "$(dirname "$0")" log -1 --format=%ct 2>/dev/null || true)}
[[ -n $signing_time ]] || { echo "sign: set SOURCE_DATE_EPOCH: there is no git history to date the signature" >&2; exit 1; }

arguments=(sign -h sha256 -n "$description" -st "$signing_time")
if [[ -n ${WIZARD_SIGN_PFX:-} ]]; then
  arguments+=(-pkcs12 "$WIZARD_SIGN_PFX")
else
  arguments+=(-pkcs11module "$WIZARD_SIGN_PKCS11_MODULE" -key "$WIZARD_SIGN_PKCS11_KEY" -certs "$WIZARD_SIGN_CERTS")
fi
if [[ -n ${WIZARD_SIGN_TIMESTAMP:-} ]]; then
  arguments+=(-ts "$WIZARD_SIGN_TIMESTAMP")
fi

# The password goes through a file only this user can read, never a command
# line that every process may list; printf is the shell's own, no process.
password_file=
trap '[[ -z $password_file ]] || rm -f "$password_file"' EXIT
trap 'exit 1' INT TERM HUP
if [[ -n ${WIZARD_SIGN_PASSWORD+set} ]]; then
  password_file=$(mktemp)  # made with mode 0600
  printf '%s' "$WIZARD_SIGN_PASSWORD" >"$password_file"
  arguments+=(-readpass "$password_file")
fi

mkdir -p "$(dirname "$out")"
rm -f "$out.part"
if ! osslsigncode "${arguments[@]}" -in "$in" -out "$out.part" >"$out.part.log" 2>&1; then
  cat "$out.part.log" >&2
  rm -f "$out.part" "$out.part.log"
  echo "sign: signing $in failed" >&2
  exit 1
fi
rm -f "$out.part.log"
chmod --reference="$in" "$out.part"
mv -f "$out.part" "$out"
