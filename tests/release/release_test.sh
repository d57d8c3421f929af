#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release's cheap checks, run by scripts/test.sh (the whole two-clone reproducibility check
# is scripts/release-check.sh, run on its own):
# 1. the SPDX checker accepts a well-formed document and finds each kind of fault in a broken one;
# 2. the bill of materials made from the Debian package's build tree (build/package, made by the
#    package checks before) validates and names what the programs link and were compiled from;
# 3. Authenticode signing with a throwaway self-signed certificate made here: the signature
#    verifies, a wrong password fails without output, the password is nowhere in the output and
#    no file of it is left behind.
# A part whose tools or build tree are missing prints SKIPPED.
set -euo pipefail
cd "$(dirname "$0")/../.."
python=/usr/bin/python3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# 1. The checker, on a small document and on copies with one fault each.
"$python" - "$scratch" <<'PY' || fail "the SPDX checker"
import copy, hashlib, json, subprocess, sys
from pathlib import Path
scratch = Path(sys.argv[1])
sha1 = hashlib.sha1(b"x").hexdigest()
sha256 = hashlib.sha256(b"x").hexdigest()
good = {
    "spdxVersion": "SPDX-2.3", "dataLicense": "CC0-1.0", "SPDXID": "SPDXRef-DOCUMENT",
    "name": "t", "documentNamespace": "https://example.com/spdx/t-1",
    "creationInfo": {"created": "2026-01-02T03:04:05Z", "creators": ["Tool: t"]},
    "packages": [{"SPDXID": "SPDXRef-P", "name": "p", "downloadLocation": "NOASSERTION",
                  "filesAnalyzed": True, "hasFiles": ["SPDXRef-F"],
                  "licenseConcluded": "MIT OR (Apache-2.0 WITH LLVM-exception)",
                  "packageVerificationCode": {"packageVerificationCodeValue":
                                              hashlib.sha1(sha1.encode()).hexdigest()}}],
    "files": [{"SPDXID": "SPDXRef-F", "fileName": "./x",
               "checksums": [{"algorithm": "SHA1", "checksumValue": sha1},
                             {"algorithm": "SHA256", "checksumValue": sha256}]}],
    "relationships": [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                       "relatedSpdxElement": "SPDXRef-P"}],
}
def broken(change):
    d = copy.deepcopy(good); change(d); return d
cases = {
    "good": (good, True),
    "dangling relationship": (broken(lambda d: d["relationships"][0].update(
        relatedSpdxElement="SPDXRef-Nothing")), False),
    "wrong verification code": (broken(lambda d: d["packages"][0]["packageVerificationCode"].update(
        packageVerificationCodeValue="0" * 40)), False),
    "file without SHA1": (broken(lambda d: d["files"][0]["checksums"].pop(0)), False),
    "unknown property": (broken(lambda d: d["packages"][0].update(colour="red")), False),
    "unknown relationship type": (broken(lambda d: d["relationships"][0].update(
        relationshipType="LINKS")), False),
    "bad licence expression": (broken(lambda d: d["packages"][0].update(
        licenseConcluded="MIT OR")), False),
    "duplicate identifier": (broken(lambda d: d["files"][0].update(SPDXID="SPDXRef-P")), False),
    "short SHA256": (broken(lambda d: d["files"][0]["checksums"][1].update(
        checksumValue="ab")), False),
    "describes nothing": (broken(lambda d: d.update(relationships=[])), False),
    "files of an unanalysed package": (broken(lambda d: d["packages"][0].update(
        filesAnalyzed=False)), False),
    "local time": (broken(lambda d: d["creationInfo"].update(
        created="2026-01-02T03:04:05+01:00")), False),
    "SPDX 2.2": (broken(lambda d: d.update(spdxVersion="SPDX-2.2")), False),
}
bad = 0
for name, (document, valid) in cases.items():
    path = scratch / "doc.json"
    path.write_text(json.dumps(document))
    result = subprocess.run(["/usr/bin/python3", "scripts/release/spdx_check.py", str(path)],
                            capture_output=True, text=True)
    if (result.returncode == 0) != valid:
        print(f"FAILED: spdx_check: {name}: exit {result.returncode}\n{result.stdout}{result.stderr}")
        bad += 1
print(f"spdx_check: {len(cases) - bad} of {len(cases)} cases as expected")
sys.exit(1 if bad else 0)
PY

# 2. The bill of materials of the Debian package, from its build tree.
debs=(build/package/brelmox-updater_*.deb build/package/brelmox-updater-dbgsym_*.ddeb)
if [[ ! -e ${debs[0]} || ! -e ${debs[1]} || ! -d build/package/link-maps ]]; then
  echo "SKIPPED: the Debian package's bill of materials (no build/package with its packages and link maps; scripts/test-package.sh makes them)"
else
  mkdir "$scratch/dist"
  cp "${debs[@]}" "$scratch/dist/"
  sbom=$scratch/dist/test.spdx.json
  "$python" scripts/release/sbom.py --dist "$scratch/dist" --output "$sbom" --version 0 \
    --commit "$(git rev-parse HEAD)" --source-dir . --deb-build build/package
  before=$failures
  "$python" scripts/release/spdx_check.py "$sbom" || fail "the bill of materials does not validate"
  # What the build took, as the programs in the package name it.
  "$python" - "$sbom" <<'PY' || fail "the bill of materials misses what the programs are made of"
import json, sys
doc = json.load(open(sys.argv[1]))
names = {p["SPDXID"]: p["name"] for p in doc["packages"]}
files = {f["SPDXID"]: f["fileName"] for f in doc["files"]}
links = {(files.get(r["spdxElementId"]), r["relationshipType"], names.get(r["relatedSpdxElement"]))
         for r in doc["relationships"]}
expected = [
    ("./usr/bin/brelmox-updater", "DYNAMIC_LINK", "libqt6widgets6"),
    ("./usr/bin/brelmox-updater", "DYNAMIC_LINK", "libudev1"),
    ("./usr/bin/brelmox-updater", "DYNAMIC_LINK", "libstdc++6"),
    ("./usr/bin/brelmox-updater", "DYNAMIC_LINK", "libc6"),
    ("./usr/bin/brelmox", "DYNAMIC_LINK", "libudev1"),
    ("./usr/bin/brelmox", "STATIC_LINK", "libc6-dev"),
    ("./usr/bin/brelmox", "GENERATED_FROM", "libcli11-dev"),
    ("./usr/bin/brelmox", "GENERATED_FROM", "nlohmann-json3-dev"),
]
missing = [e for e in expected if e not in links]
# The command-line tool has no Qt in it.
wrong = [l for l in links if l[0] == "./usr/bin/brelmox" and l[2] and l[2].startswith("libqt6")]
for m in missing:
    print("missing:", *m)
for w in wrong:
    print("wrong:", *w)
sys.exit(1 if missing or wrong else 0)
PY
  ((failures > before)) ||
    echo "bill of materials of the Debian package: valid, names what the programs link"
fi

# 3. Signing.
program=build/windows/cli/brelmox.exe
if ! command -v osslsigncode >/dev/null || ! command -v openssl >/dev/null; then
  echo "SKIPPED: Authenticode signing (osslsigncode or openssl is missing; scripts/deps.sh installs them)"
elif [[ ! -f $program ]]; then
  echo "SKIPPED: Authenticode signing (no $program; the Windows build makes it)"
else
  password="test-only-$RANDOM$RANDOM"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Brelmox release test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
    2>/dev/null
  BRELMOX_SIGN_PASSWORD=$password openssl pkcs12 -export -inkey "$scratch/key.pem" \
    -in "$scratch/cert.pem" -out "$scratch/cert.pfx" -passout env:BRELMOX_SIGN_PASSWORD
  mkdir "$scratch/tmp"
  if ! BRELMOX_SIGN_PASSWORD=$password TMPDIR=$scratch/tmp bash scripts/release/sign-windows.sh \
    "$scratch/cert.pfx" "$program" "$scratch/signed.exe" >"$scratch/sign.out" 2>&1; then
    cat "$scratch/sign.out" >&2
    fail "signing with the test certificate"
  elif ! osslsigncode verify -CAfile "$scratch/cert.pem" -in "$scratch/signed.exe" \
    >"$scratch/verify.out" 2>&1 || ! grep -q "Signature verification: ok" "$scratch/verify.out" ||
    ! grep -q "Message digest algorithm *: SHA256" "$scratch/verify.out"; then
    cat "$scratch/verify.out" >&2
    fail "the signed program does not verify as SHA-256 Authenticode"
  fi
  if BRELMOX_SIGN_PASSWORD=wrong-$password TMPDIR=$scratch/tmp bash scripts/release/sign-windows.sh \
    "$scratch/cert.pfx" "$program" "$scratch/wrong.exe" >>"$scratch/sign.out" 2>&1; then
    fail "signing with a wrong password succeeded"
  fi
  [[ ! -e $scratch/wrong.exe ]] || fail "a failed signing left its output behind"
  ! grep -qF "$password" "$scratch/sign.out" || fail "the password appears in the signing output"
  [[ -z $(ls -A "$scratch/tmp") ]] || fail "signing left files in its temporary folder"
  ((failures)) || echo "signing: verifies with the test certificate (SHA-256); a wrong password fails"

  # A time-stamped signature, from a time-stamp authority of the test's own on 127.0.0.1.
  before=$failures
  tsa=$scratch/tsa
  mkdir "$tsa"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Brelmox test time-stamp authority" \
    -addext "extendedKeyUsage=critical,timeStamping" -addext "keyUsage=critical,digitalSignature" \
    -keyout "$tsa/key.pem" -out "$tsa/cert.pem" 2>/dev/null
  echo 01 >"$tsa/serial"
  cat >"$tsa/openssl.cnf" <<CONF
[tsa]
default_tsa = test_tsa
[test_tsa]
serial = $tsa/serial
signer_cert = $tsa/cert.pem
signer_key = $tsa/key.pem
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
CONF
  /usr/bin/python3 tests/release/timestamp_authority.py "$tsa/openssl.cnf" "$tsa/port" &
  tsa_pid=$!
  trap 'kill $tsa_pid 2>/dev/null || true; rm -rf "$scratch"' EXIT
  while [[ ! -s $tsa/port ]] && kill -0 "$tsa_pid" 2>/dev/null; do sleep 0.1; done
  if [[ ! -s $tsa/port ]]; then
    fail "the test's time-stamp authority did not start"
  elif ! BRELMOX_SIGN_PASSWORD=$password TMPDIR=$scratch/tmp bash scripts/release/sign-windows.sh \
    "$scratch/cert.pfx" "$program" "$scratch/stamped.exe" "http://127.0.0.1:$(cat "$tsa/port")" \
    >"$scratch/stamp.out" 2>&1; then
    cat "$scratch/stamp.out" >&2
    fail "signing with a time stamp"
  elif ! osslsigncode verify -CAfile "$scratch/cert.pem" -TSA-CAfile "$tsa/cert.pem" \
    -in "$scratch/stamped.exe" >"$scratch/stamp-verify.out" 2>&1 ||
    ! grep -q "Timestamp Server Signature verification: ok" "$scratch/stamp-verify.out" ||
    ! grep -q "Signature verification: ok" "$scratch/stamp-verify.out"; then
    cat "$scratch/stamp-verify.out" >&2
    fail "the time-stamped signature does not verify"
  fi
  kill "$tsa_pid" 2>/dev/null || true
  ((failures > before)) || echo "signing: a time stamp from an RFC 3161 server verifies"
fi

((failures == 0))
