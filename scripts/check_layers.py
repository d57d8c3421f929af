#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the tree's #include lines against the layers that docs/developing.md draws.

Every source file belongs to the folder at the top of its path; each folder may include only
from the folders listed for it below. An include of a folder outside its list, or a source file
in a folder the table does not know, fails the check with the file, the line and the edge.

Usage: check_layers.py [ROOT]   (ROOT defaults to the tree this script lives in)
"""
import pathlib
import re
import sys

# From the bottom up. The front ends (ui, cli, web) never include each other; nothing below the
# session includes a front end; benches build on the shared rig, not on the tests' helpers.
CORE = {"protocol", "image", "hid", "session"}
ALLOWED = {
    "protocol": {"protocol"},
    "image": {"image", "protocol"},
    "hid": {"hid", "protocol"},
    "session": CORE | {"res"},
    "platform_choice": {"platform_choice", "hid", "image", "protocol"},
    "res": {"res", "image", "protocol"},
    "ui": CORE | {"ui", "platform_choice", "res"},
    "cli": CORE | {"cli", "platform_choice", "res"},
    "web": CORE | {"web", "platform_choice", "res"},
    "rig": CORE | {"rig", "platform_choice"},
    "bench": CORE | {"bench", "rig", "cli", "platform_choice", "res"},
    "fuzz": CORE | {"fuzz", "rig", "cli", "platform_choice"},
    "tests": CORE | {"tests", "rig", "ui", "cli", "web", "platform_choice", "res"},
}
SOURCES = {".h", ".hpp", ".c", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def check(root: pathlib.Path) -> list[str]:
    faults = []
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        top = relative.parts[0]
        if path.suffix not in SOURCES or not path.is_file() or top.startswith((".", "build")):
            continue
        if "node_modules" in relative.parts:  # the page tests' tooling from npm
            continue
        if len(relative.parts) == 1:
            continue
        allowed = ALLOWED.get(top)
        if allowed is None:
            faults.append(f"{relative}: the folder {top}/ has no place in the layers")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) not in allowed:
                faults.append(f"{relative}:{number}: {top}/ may not include {match.group(1)}/")
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = check(root.resolve())
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} include(s) against the drawing in docs/developing.md")
        return 1
    print("layers: every include follows the drawing in docs/developing.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
