#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the tree's #include lines against the layers that docs/developing.md draws.

The guide's table of layers (between the markers `<!-- layers -->` and `<!-- /layers -->`)
names every folder that holds sources and the folders each may include. A folder is named down
to the depth at which its parts differ: `ui/qt` and `ui/win32` apart from `ui`, each system's
layer under `hid/platform` apart from the seam. A source file belongs to the deepest folder of
the table that holds it; so does each quoted include. An include of a folder outside the list,
a source file in a folder the table does not name, or a folder the table names that is not
drawn as its own row, fails the check with the file, the line and the edge.

A row whose folder ends in `/*` takes in every folder below it (the tests, the benchmarks and
the fuzz targets keep their own subfolders); any other folder's subfolders need rows of their
own, so a new one has to be placed before it passes.

Usage: check_layers.py [ROOT]   (ROOT defaults to the tree this script lives in)
"""
import pathlib
import re
import sys

SOURCES = {".h", ".hpp", ".c", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
GUIDE = pathlib.Path("docs/developing.md")
ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|(.*)\|\s*$")


def read_layers(root: pathlib.Path) -> dict[str, set[str]]:
    """The table of the guide: folder -> the folders it may include (itself always)."""
    text = (root / GUIDE).read_text()
    start, end = text.find("<!-- layers -->"), text.find("<!-- /layers -->")
    if start < 0 or end < start:
        raise SystemExit(f"layers: no table of layers in {GUIDE}")
    layers: dict[str, set[str]] = {}
    for line in text[start:end].splitlines():
        row = ROW.match(line)
        if row:
            folder = row.group(1)
            # What stands in brackets says why; it names no folder.
            edges = re.sub(r"\([^)]*\)", "", row.group(2))
            layers[folder] = {folder.removesuffix("/*")} | set(re.findall(r"`([^`]+)`", edges))
    return layers


def unit_of(folder: str, layers: dict[str, set[str]]) -> str | None:
    """The row of the table that `folder` belongs to: its own, or a `/*` row above it."""
    if folder in layers:
        return folder
    parts = folder.split("/")
    for depth in range(len(parts), 0, -1):
        if "/".join(parts[:depth]) + "/*" in layers:
            return "/".join(parts[:depth]) + "/*"
    return None


def check(root: pathlib.Path) -> list[str]:
    layers = read_layers(root)
    faults = [f"{GUIDE}: `{name}` may include `{other}`, which is no folder of the table"
              for name, allowed in sorted(layers.items())
              for other in sorted(allowed - {name.removesuffix("/*")})
              if other not in layers and other + "/*" not in layers]
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        top = relative.parts[0]
        if path.suffix not in SOURCES or not path.is_file() or top.startswith((".", "build")):
            continue
        if "node_modules" in relative.parts or len(relative.parts) == 1:
            continue
        folder = relative.parent.as_posix()
        unit = unit_of(folder, layers)
        if unit is None:
            faults.append(f"{relative}: the folder {folder}/ has no place in the layers")
            continue
        allowed = layers[unit]
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = unit_of(match.group(1).rsplit("/", 1)[0], layers)
            target_name = target.removesuffix("/*") if target else match.group(1).split("/")[0]
            if target_name not in allowed:
                faults.append(
                    f"{relative}:{number}: {unit.removesuffix('/*')}/ may not include {target_name}/")
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = check(root.resolve())
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} include(s) against the drawing in {GUIDE}")
        return 1
    print(f"layers: every include follows the drawing in {GUIDE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
