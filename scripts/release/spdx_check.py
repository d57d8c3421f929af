#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks SPDX 2.3 JSON documents: against the format's JSON schema as written down beside this
script (spdx-2.3.schema.json, strict), then the rules a schema cannot express. Prints every
fault and exits 1 when there is one.

    spdx_check.py DOCUMENT.spdx.json...
"""

import hashlib
import json
import re
import sys
from pathlib import Path

import jsonschema

HEX_LENGTHS = {"SHA1": 40, "SHA224": 56, "SHA256": 64, "SHA384": 96, "SHA512": 128, "MD2": 32,
               "MD4": 32, "MD5": 32, "SHA3-256": 64, "SHA3-384": 96, "SHA3-512": 128,
               "BLAKE2b-256": 64, "BLAKE2b-384": 96, "BLAKE2b-512": 128, "BLAKE3": 64,
               "ADLER32": 8}
LICENCE_TOKEN = re.compile(r"\s*(\(|\)|AND\b|OR\b|WITH\b|[A-Za-z0-9.\-+:]+)")


def licence_faults(expression):
    """Syntax of a licence expression: NONE, NOASSERTION, or ids joined by AND/OR/WITH."""
    if expression in ("NONE", "NOASSERTION"):
        return []
    tokens, pos = [], 0
    while pos < len(expression):
        m = LICENCE_TOKEN.match(expression, pos)
        if not m or not m.group(1):
            return [f"licence expression {expression!r}: cannot read at {pos}"]
        tokens.append(m.group(1))
        pos = m.end()
        while pos < len(expression) and expression[pos] == " ":
            pos += 1
    depth, expect_operand = 0, True
    for token in tokens:
        if token == "(":
            if not expect_operand:
                return [f"licence expression {expression!r}: '(' after an operand"]
            depth += 1
        elif token == ")":
            depth -= 1
            if depth < 0 or expect_operand:
                return [f"licence expression {expression!r}: unbalanced ')'"]
        elif token in ("AND", "OR", "WITH"):
            if expect_operand:
                return [f"licence expression {expression!r}: {token} without a left operand"]
            expect_operand = True
        else:
            if not expect_operand:
                return [f"licence expression {expression!r}: two operands in a row"]
            if not re.fullmatch(r"(DocumentRef-[A-Za-z0-9.\-]+:)?LicenseRef-[A-Za-z0-9.\-]+|"
                                r"[A-Za-z0-9.\-]+\+?", token):
                return [f"licence expression {expression!r}: {token!r} is not a licence id"]
            expect_operand = False
    if depth or expect_operand:
        return [f"licence expression {expression!r}: incomplete"]
    return []


def check(document, schema):
    faults = [f"schema: {'/'.join(map(str, e.absolute_path)) or '(document)'}: {e.message}"
              for e in sorted(jsonschema.Draft202012Validator(schema).iter_errors(document),
                              key=lambda e: list(map(str, e.absolute_path)))]
    if faults:
        return faults

    elements = {"SPDXRef-DOCUMENT": "document"}
    for kind in ("packages", "files", "snippets"):
        for element in document.get(kind, []):
            if element["SPDXID"] in elements:
                faults.append(f"{element['SPDXID']}: identifier used twice")
            elements[element["SPDXID"]] = element
    external = {r["externalDocumentId"] for r in document.get("externalDocumentRefs", [])}
    licence_refs = {i["licenseId"] for i in document.get("hasExtractedLicensingInfos", [])}

    def resolves(ref, where):
        if ref in ("NONE", "NOASSERTION") or ref in elements:
            return
        if ":" in ref and ref.split(":", 1)[0] in external:
            return
        faults.append(f"{where}: {ref} names no element of this document")

    def licences(owner, values):
        for value in values:
            faults.extend(f"{owner}: {f}" for f in licence_faults(value))
            for ref in re.findall(r"(?<![:\w-])LicenseRef-[A-Za-z0-9.\-]+", value):
                if ref not in licence_refs:
                    faults.append(f"{owner}: {ref} has no hasExtractedLicensingInfos entry")

    def checksums(owner, values):
        seen = set()
        for c in values:
            if len(c["checksumValue"]) != HEX_LENGTHS.get(c["algorithm"], len(c["checksumValue"])):
                faults.append(f"{owner}: {c['algorithm']} checksum of the wrong length")
            if c["algorithm"] in seen:
                faults.append(f"{owner}: two {c['algorithm']} checksums")
            seen.add(c["algorithm"])
        return seen

    for ref in document.get("documentDescribes", []):
        resolves(ref, "documentDescribes")
    describes = document.get("documentDescribes", []) or [
        r for r in document.get("relationships", [])
        if r["spdxElementId"] == "SPDXRef-DOCUMENT" and r["relationshipType"] == "DESCRIBES"]
    if not describes:
        faults.append("the document describes nothing (no documentDescribes, no DESCRIBES)")

    for f in document.get("files", []):
        if "SHA1" not in checksums(f["SPDXID"], f["checksums"]):
            faults.append(f"{f['SPDXID']}: a file's checksums must include SHA1")
        licences(f["SPDXID"], [f.get("licenseConcluded", "NOASSERTION"),
                               *f.get("licenseInfoInFiles", [])])

    for p in document.get("packages", []):
        owner = p["SPDXID"]
        checksums(owner, p.get("checksums", []))
        licences(owner, [p.get("licenseConcluded", "NOASSERTION"),
                         p.get("licenseDeclared", "NOASSERTION"),
                         *p.get("licenseInfoFromFiles", [])])
        analysed = p.get("filesAnalyzed", True)
        if not analysed:
            for field in ("hasFiles", "packageVerificationCode", "licenseInfoFromFiles"):
                if field in p:
                    faults.append(f"{owner}: {field} given although filesAnalyzed is false")
            continue
        code = p.get("packageVerificationCode")
        if not code:
            faults.append(f"{owner}: filesAnalyzed needs a packageVerificationCode")
            continue
        # The verification code: SHA1 over the sorted SHA1s of the package's files.
        excluded = set(code.get("packageVerificationCodeExcludedFiles", []))
        sha1s = []
        for ref in p.get("hasFiles", []):
            resolves(ref, f"{owner} hasFiles")
            file = elements.get(ref)
            if isinstance(file, dict) and "fileName" in file and file["fileName"] not in excluded:
                sha1s += [c["checksumValue"] for c in file["checksums"] if c["algorithm"] == "SHA1"]
        expected = hashlib.sha1("".join(sorted(sha1s)).encode()).hexdigest()
        if code["packageVerificationCodeValue"] != expected:
            faults.append(f"{owner}: packageVerificationCode is not that of its files ({expected})")

    for i, r in enumerate(document.get("relationships", [])):
        resolves(r["spdxElementId"], f"relationships[{i}]")
        resolves(r["relatedSpdxElement"], f"relationships[{i}]")
    return faults


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    schema = json.loads((Path(__file__).parent / "spdx-2.3.schema.json").read_text())
    failed = False
    for name in sys.argv[1:]:
        try:
            document = json.loads(Path(name).read_text())
        except (OSError, ValueError) as error:
            print(f"{name}: {error}", file=sys.stderr)
            failed = True
            continue
        faults = check(document, schema)
        for fault in faults:
            print(f"{name}: {fault}", file=sys.stderr)
        if faults:
            failed = True
        else:
            print(f"{name}: valid SPDX 2.3 ({len(document.get('packages', []))} packages, "
                  f"{len(document.get('files', []))} files, "
                  f"{len(document.get('relationships', []))} relationships)")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
