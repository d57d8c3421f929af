#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The station's record as the program writes it, against its documented layout.

The program runs a station over a simulated bus with every field of a line in use (operator,
lot, labels typed on its input as a scanner types them, a named place), twice into the same
record; each line must then match docs/station-record.schema.json, and `brelmox record --csv` of
it must read back, by a standard CSV reader, as the same values.

station_record_test.py PROGRAM SCHEMA
"""
import csv
import io
import json
import pathlib
import subprocess
import sys
import tempfile

SKIP = 77
RUN_LIMIT = 120  # one program run that hangs fails the test instead of holding it

try:
    import jsonschema
except ImportError:
    print("SKIPPED: python3-jsonschema is not installed (scripts/deps.sh installs it)")
    sys.exit(SKIP)

program = sys.argv[1]
schema = json.loads(pathlib.Path(sys.argv[2]).read_text())
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
work = pathlib.Path(tempfile.mkdtemp(prefix="brelmox-record-"))
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}")


def run(args, typed="", code=0):
    done = subprocess.run([program] + args, input=typed.encode(), capture_output=True,
                          timeout=RUN_LIMIT)
    check(done.returncode == code,
          f"{args[0]} exits {code} (got {done.returncode}: {done.stderr!r})")
    return done.stdout.decode()


(work / "payload.bin").write_bytes(bytes(range(256)) * 16)  # room for the stall
image = str(work / "image.dfu")
run(["pack", "--model", "KV874C", "--version", "V1.0", str(work / "payload.bin"), image])
record = str(work / "record.jsonl")
run(["station", "--yes", "--simulate=KV874C,KV874C", "--count", "2", "--record", record,
     "--operator", "Ana Lima", "--lot", "L-17, \"B\"", "--scan", "--places", "1-1.1=slot1",
     image], typed="=BOX-1\nBOX-2\n")
run(["station", "--yes", "--simulate=KV874C:stall", "--count", "1", "--record", record, image],
    code=5)

lines = [json.loads(line) for line in pathlib.Path(record).read_text().splitlines()]
if len(lines) != 3:
    print(f"FAILED: three lines in the record (got {len(lines)})")
    sys.exit(1)
for line in lines:
    for error in validator.iter_errors(line):
        check(False, f"line of unit {line.get('unit')}: {error.message}")
check(sorted(line["label"] or "" for line in lines) == ["", "=BOX-1", "BOX-2"],
      "the labels as scanned")
check(any(line["slot"] == "slot1" and line["place"] == "1-1.1" for line in lines),
      "the named place keeps its raw place")
check(lines[2]["result"] == "failure" and lines[2]["operator"] is None, "the second run's line")

rows = list(csv.DictReader(io.StringIO(run(["record", "--csv", record]), newline="")))
check(len(rows) == len(lines), "one CSV row per line")
for row, line in zip(rows, lines):
    for field, value in line.items():
        if value is None:
            expected = ""
        elif isinstance(value, str):
            expected = ("'" + value) if value[:1] in "=+-@" else value
        else:
            expected = json.dumps(value)
        check(row[field] == expected, f"CSV {field} of unit {line['unit']}: {row[field]!r}")

if failures:
    sys.exit(1)
print("OK: the record matches its schema and reads back from CSV")
