#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the release's bill of materials as an SPDX 2.3 JSON document.

Everything in it is read from the artefacts and the build trees that made them, not written by
hand:
- each artefact in dist/ with its checksums, and the files inside it;
- for each program, what the linker took (its link map, build/<preset>/link-maps/<target>.map):
  the archives whose members it linked (the C and C++ runtimes, the MinGW runtime, winpthreads)
  and, for ELF programs, the shared libraries named in the program's DT_NEEDED;
- the headers each of the program's objects was compiled from (`ninja -t deps`), which brings
  in header-only libraries such as CLI11 and nlohmann-json;
- the compiler, NSIS and emscripten of each build tree;
each system file mapped to its Debian package and version by dpkg.
"""

import argparse
import datetime
import hashlib
import io
import os
import re
import subprocess
import tarfile
import urllib.parse
import zipfile
from pathlib import Path
import json

TOOL = "brelmox-release-sbom-1"


def digests(data):
    return {"SHA1": hashlib.sha1(data).hexdigest(), "SHA256": hashlib.sha256(data).hexdigest()}


def checksums(data):
    return [{"algorithm": a, "checksumValue": v} for a, v in digests(data).items()]


def spdx_id(*parts):
    return "SPDXRef-" + "-".join(re.sub(r"[^A-Za-z0-9.]+", ".", p).strip(".") for p in parts)


def run(*args, cwd=None, check=True):
    return subprocess.run(args, cwd=cwd, check=check, capture_output=True, text=True).stdout


class Dpkg:
    """Which Debian package owns a file, and that package's version."""

    def __init__(self):
        self.owner = {}
        self.info = {}

    @staticmethod
    def candidates(path):
        real = os.path.realpath(path)
        out = [path, real]
        for p in (path, real):
            # Merged /usr: the database may know the file under /lib, /bin or /sbin.
            m = re.match(r"^/usr(/(?:lib|lib64|bin|sbin)/.*)$", p)
            if m:
                out.append(m.group(1))
        return list(dict.fromkeys(out))

    def owners(self, paths):
        todo = sorted({c for p in paths if p not in self.owner for c in self.candidates(p)})
        found = {}
        for start in range(0, len(todo), 500):
            result = subprocess.run(["dpkg-query", "-S", *todo[start:start + 500]],
                                    capture_output=True, text=True)
            for line in result.stdout.splitlines():
                if ": " not in line or line.startswith("diversion by"):
                    continue
                packages, path = line.split(": ", 1)
                found[path] = packages.split(", ")[0]
        for p in paths:
            if p not in self.owner:
                self.owner[p] = next((found[c] for c in self.candidates(p) if c in found), None)
        return {p: self.owner[p] for p in paths}

    def package(self, name):
        if name not in self.info:
            fields = run("dpkg-query", "-W", "-f",
                         "${binary:Package}\t${Package}\t${Version}\t${Architecture}\t"
                         "${source:Package}\t${source:Version}\t${Homepage}", name).split("\t")
            self.info[name] = dict(zip(
                ["id", "name", "version", "arch", "source", "source_version", "homepage"], fields))
        return self.info[name]


def parse_link_map(path):
    """The archive members and the files a GNU ld link map says were loaded."""
    members, loads = [], []
    in_archive_section = False
    for line in Path(path).read_text(errors="replace").splitlines():
        if line.startswith("Archive member included"):
            in_archive_section = True
            continue
        if in_archive_section:
            m = re.match(r"^(\S.*?\.a)\(([^)]*)\)", line)
            if m:
                members.append((m.group(1), m.group(2)))
            elif line and not line[0].isspace():
                in_archive_section = False
        m = re.match(r"^LOAD (.+)$", line)
        if m:
            loads.append(m.group(1))
    return members, loads


def ninja_deps(build_dir):
    """Object (relative to the build tree) -> the files it was compiled from."""
    deps, current = {}, None
    for line in run("ninja", "-C", str(build_dir), "-t", "deps").splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            current = line.split(":", 1)[0]
            deps[current] = []
        elif current:
            deps[current].append(line.strip())
    return deps


def elf_needed(program):
    out = run("readelf", "-d", str(program))
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def compiler(build_dir):
    """The C++ compiler a build tree uses (a toolchain file's is not in the cache)."""
    m = re.search(r"^CMAKE_CXX_COMPILER:[A-Z]+=(.*)$",
                  (Path(build_dir) / "CMakeCache.txt").read_text(), re.M)
    if m:
        return m.group(1)
    for found in sorted(Path(build_dir).glob("CMakeFiles/*/CMakeCXXCompiler.cmake")):
        m = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', found.read_text(), re.M)
        if m:
            return m.group(1)
    return None


class Program:
    """What one program of a build tree was made from."""

    def __init__(self, build_dir, target, source_dir, all_deps, dpkg):
        self.build_dir = Path(build_dir)
        self.static = {}      # Debian package -> archive or object names linked in
        self.dynamic = {}     # Debian package -> shared libraries named in DT_NEEDED
        self.headers = {}     # Debian package -> number of its headers compiled in
        own_dirs = [os.path.realpath(source_dir) + os.sep, os.path.realpath(build_dir) + os.sep]

        def system(path):
            """The real path of a file from outside the project's source and build trees."""
            real = os.path.realpath(path if os.path.isabs(path) else self.build_dir / path)
            return None if any(real.startswith(d) for d in own_dirs) else real

        map_path = self.build_dir / "link-maps" / f"{target}.map"
        objects = set()
        if map_path.exists():
            members, loads = parse_link_map(map_path)
            linked = {}
            for archive, member in members:
                if system(archive):
                    linked.setdefault(system(archive), set()).add(member)
                else:
                    # One of the project's own libraries: its member's object file.
                    lib = re.sub(r"^lib|\.a$", "", Path(archive).name)
                    objects.update(o for o in all_deps
                                   if Path(o).name == member and f"/CMakeFiles/{lib}.dir/" in "/" + o)
            for path in loads:
                if path.endswith(".o") or path.endswith(".obj"):
                    if system(path):
                        linked.setdefault(system(path), set()).add(Path(path).name)
                    else:
                        objects.add(os.path.relpath(os.path.realpath(self.build_dir / path),
                                                    os.path.realpath(self.build_dir)))
            for path, owner in dpkg.owners(sorted(linked)).items():
                if owner:
                    count = len(linked[path])
                    name = Path(path).name
                    # MinGW-w64's libpthread.a is a copy of winpthreads' libwinpthread.a.
                    twin = Path(path).with_name("libwin" + name[3:])
                    if name.startswith("lib") and twin.is_file() and \
                            twin.read_bytes() == Path(path).read_bytes():
                        name += f" (= {twin.name})"
                    names = {name + (f" ({count} member{'s' if count > 1 else ''})"
                                     if path.endswith(".a") else "")}
                    self.static.setdefault(owner, set()).update(names)
            program = self.find_program(target)
            if program and open(program, "rb").read(4) == b"\x7fELF":
                load_dirs = {os.path.dirname(os.path.realpath(p)) for p in loads if ".so" in p}
                load_dirs |= {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu"}
                for soname in elf_needed(program):
                    found = next((str(Path(d) / soname) for d in sorted(load_dirs)
                                  if (Path(d) / soname).exists()), None)
                    owner = found and dpkg.owners([found])[found]
                    if owner:
                        self.dynamic.setdefault(owner, set()).add(soname)
        else:
            objects = set(all_deps)
        headers = [system(h) for o in sorted(objects) for h in all_deps.get(o, [])]
        for path, owner in dpkg.owners(sorted({h for h in headers if h})).items():
            if owner:
                self.headers[owner] = self.headers.get(owner, 0) + 1

    def find_program(self, target):
        for name in (target, target + ".exe"):
            for path in sorted(self.build_dir.rglob(name)):
                if "CMakeFiles" not in path.parts and "_CPack_Packages" not in path.parts \
                        and path.is_file():
                    return path
        return None


def file_type(data):
    if data[:4] in (b"\x7fELF", b"\0asm") or data[:2] == b"MZ":
        return "BINARY"
    if data[:2] == b"\x1f\x8b":
        return "ARCHIVE"
    if data[:4] == b"\x89PNG":
        return "IMAGE"
    try:
        data.decode("utf-8")
        return "TEXT"
    except UnicodeDecodeError:
        return "OTHER"


def artefact_files(path):
    """(name, bytes) of each regular file in an artefact, or None where it cannot be opened."""
    if path.suffix in (".deb", ".ddeb"):
        tar_bytes = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(path)],
                                   check=True, capture_output=True).stdout
        with tarfile.open(fileobj=io.BytesIO(tar_bytes)) as tar:
            return [(m.name, tar.extractfile(m).read()) for m in tar.getmembers() if m.isfile()]
    if path.suffix == ".zip":
        with zipfile.ZipFile(path) as archive:
            return [("./" + i.filename, archive.read(i)) for i in archive.infolist()
                    if not i.is_dir()]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", required=True, type=Path)
    parser.add_argument("--output", required=True, type=Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--commit", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--deb-build")
    parser.add_argument("--windows-build")
    parser.add_argument("--web-build")
    args = parser.parse_args()

    source = Path(args.source_dir)
    maker_text = (source / "res/maker.cmake").read_text()
    maker = re.search(r'BRELMOX_MAKER_NAME "([^"]*)"', maker_text).group(1)
    maker_url = re.search(r'BRELMOX_MAKER_WEB_URL "([^"]*)"', maker_text).group(1)
    licence_text = (source / "LICENSE").read_text()
    copyright_text = re.search(r"^Copyright .*$", licence_text, re.M).group(0)
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or
                run("git", "-C", str(source), "log", "-1", "--format=%ct").strip())
    created = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)

    dpkg = Dpkg()
    packages, files, relationships = {}, {}, set()

    def relate(a, kind, b, comment=None):
        relationships.add((a, kind, b, comment))

    def debian_package(name):
        info = dpkg.package(name)
        ident = spdx_id("Debian", info["name"], info["arch"])
        if ident not in packages:
            purl = (f"pkg:deb/debian/{info['name']}@{urllib.parse.quote(info['version'], safe='')}"
                    f"?arch={info['arch']}")
            package = {
                "SPDXID": ident, "name": info["name"], "versionInfo": info["version"],
                "supplier": "Organization: Debian", "downloadLocation": "NOASSERTION",
                "filesAnalyzed": False, "licenseConcluded": "NOASSERTION",
                "licenseDeclared": "NOASSERTION", "copyrightText": "NOASSERTION",
                "sourceInfo": f"built from the Debian source package {info['source']} "
                              f"{info['source_version']}",
                "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER",
                                  "referenceType": "purl", "referenceLocator": purl}],
            }
            if info["homepage"]:
                package["homepage"] = info["homepage"]
            packages[ident] = package
        return ident

    def tool_package(program):
        path = program if os.path.isabs(program) else run("sh", "-c", 'command -v "$1"', "-",
                                                           program).strip()
        owner = path and dpkg.owners([path])[path]
        return debian_package(owner) if owner else None

    # The artefacts and the files inside them.
    kinds = [
        (r"-dbgsym_.*\.ddeb$", "brelmox-updater-dbgsym", "INSTALL",
         "debug information of the Debian package's programs"),
        (r"\.deb$", "brelmox-updater", "INSTALL", "Debian package: the dialog and the command-line tool"),
        (r"-win64\.exe$", "brelmox-updater-win64-installer", "INSTALL", "Windows installer"),
        (r"-win64\.zip$", "brelmox-updater-win64", "ARCHIVE", "Windows programs as a zip"),
        (r"-web\.zip$", "brelmox-updater-web", "ARCHIVE", "the browser page as a zip"),
    ]
    artefacts = {}
    for path in sorted(p for p in args.dist.iterdir()
                       if p.is_file() and not p.name.startswith("SHA256SUMS")
                       and p.resolve() != args.output.resolve()):
        kind = next((k for k in kinds if re.search(k[0], path.name)), None)
        if not kind:
            raise SystemExit(f"sbom: do not know what {path} is")
        data = path.read_bytes()
        ident = spdx_id("Artefact", path.name)
        package = {
            "SPDXID": ident, "name": kind[1], "versionInfo": args.version,
            "packageFileName": path.name, "supplier": f"Organization: {maker}",
            "originator": f"Organization: {maker}", "downloadLocation": "NOASSERTION",
            "homepage": maker_url, "primaryPackagePurpose": kind[2],
            "checksums": checksums(data), "licenseConcluded": "MIT", "licenseDeclared": "MIT",
            "copyrightText": copyright_text, "description": kind[3],
            "sourceInfo": f"built from commit {args.commit}",
            "releaseDate": created.strftime("%Y-%m-%dT%H:%M:%SZ"),
        }
        contents = artefact_files(path)
        if contents is None:
            package["filesAnalyzed"] = False
        else:
            package["filesAnalyzed"] = True
            package["hasFiles"] = []
            sha1s = []
            for name, content in sorted(contents):
                file_id = spdx_id("File", path.name, name)
                files[file_id] = {
                    "SPDXID": file_id, "fileName": name, "checksums": checksums(content),
                    "fileTypes": [file_type(content)], "licenseConcluded": "NOASSERTION",
                    "copyrightText": "NOASSERTION",
                }
                package["hasFiles"].append(file_id)
                sha1s.append(digests(content)["SHA1"])
                relate(ident, "CONTAINS", file_id)
            package["packageVerificationCode"] = {"packageVerificationCodeValue": hashlib.sha1(
                "".join(sorted(sha1s)).encode()).hexdigest()}
            package["licenseInfoFromFiles"] = ["NOASSERTION"]
        packages[ident] = package
        artefacts[kind[1]] = (ident, path)
        relate("SPDXRef-DOCUMENT", "DESCRIBES", ident)

    if "brelmox-updater-dbgsym" in artefacts and "brelmox-updater" in artefacts:
        relate(artefacts["brelmox-updater-dbgsym"][0], "DEPENDS_ON", artefacts["brelmox-updater"][0])

    def program_files(artefact, stem):
        ident = artefacts[artefact][0]
        return [f for f in packages[ident].get("hasFiles", [])
                if re.search(rf"(/bin/{re.escape(stem)}(\.exe)?|/{re.escape(stem)}\.(wasm|js))$",
                             files[f]["fileName"])]

    def describe_build(build_dir, targets, artefact_names):
        all_deps = ninja_deps(build_dir)
        for target in targets:
            program = Program(build_dir, target, source, all_deps, dpkg)
            ids = [f for a in artefact_names if a in artefacts for f in program_files(a, target)]
            for owner, names in sorted(program.static.items()):
                for f in ids:
                    relate(f, "STATIC_LINK", debian_package(owner),
                           "linked in: " + ", ".join(sorted(names)))
            for owner, names in sorted(program.dynamic.items()):
                for f in ids:
                    relate(f, "DYNAMIC_LINK", debian_package(owner),
                           "loaded at run time: " + ", ".join(sorted(names)))
            for owner, count in sorted(program.headers.items()):
                for f in ids:
                    relate(f, "GENERATED_FROM", debian_package(owner),
                           f"compiled with {count} of its headers")
        path = compiler(build_dir)
        tool = path and tool_package(path)
        for a in artefact_names:
            if tool and a in artefacts:
                relate(tool, "BUILD_TOOL_OF", artefacts[a][0])
        return all_deps

    if args.deb_build:
        describe_build(args.deb_build, ["brelmox", "brelmox-updater"],
                       ["brelmox-updater", "brelmox-updater-dbgsym"])
    if args.windows_build:
        describe_build(args.windows_build, ["brelmox", "brelmox-updater"],
                       ["brelmox-updater-win64", "brelmox-updater-win64-installer"])
    if args.web_build:
        describe_build(args.web_build, ["brelmox_core"], ["brelmox-updater-web"])

    # The web module carries emscripten's C and C++ libraries, compiled into it.
    web_compiler = args.web_build and compiler(args.web_build)
    emscripten = web_compiler and tool_package(web_compiler)
    if emscripten and "brelmox-updater-web" in artefacts:
        for f in program_files("brelmox-updater-web", "brelmox_core"):
            relate(f, "STATIC_LINK", emscripten,
                   "its C and C++ libraries and JavaScript runtime are built into the module")

    # The installer holds the programs of the zip (the same bytes CPack packed into both) and
    # NSIS's own installer code.
    if "brelmox-updater-win64-installer" in artefacts and args.windows_build:
        installer = artefacts["brelmox-updater-win64-installer"][0]
        staged = Path(args.windows_build) / "_CPack_Packages" / "win64" / "NSIS"
        staged_sums = {digests(p.read_bytes())["SHA256"]
                       for p in staged.rglob("*.exe") if p.parent.name == "bin"}
        for f in program_files("brelmox-updater-win64", "brelmox") + \
                program_files("brelmox-updater-win64", "brelmox-updater"):
            sha256 = next(c["checksumValue"] for c in files[f]["checksums"]
                          if c["algorithm"] == "SHA256")
            if sha256 in staged_sums:
                relate(installer, "CONTAINS", f)
        makensis = tool_package("makensis")
        if makensis:
            relate(makensis, "BUILD_TOOL_OF", installer)
            info = run("makensis", "-HDRINFO")
            nsis_dir = re.search(r"NSISDIR=([^,\s]+)", info)
            stubs = nsis_dir and str(Path(nsis_dir.group(1)) / "Stubs")
            owner = stubs and dpkg.owners([stubs])[stubs]
            if owner:
                relate(installer, "CONTAINS", debian_package(owner),
                       "the installer's own program (stub) and plug-ins")

    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"brelmox-updater-{args.version}",
        "documentNamespace": f"{maker_url}spdx/brelmox-updater-{args.version}-{args.commit}",
        "creationInfo": {
            "created": created.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "creators": [f"Organization: {maker}", f"Tool: {TOOL}"],
        },
        "packages": [packages[k] for k in sorted(packages)],
        "files": [files[k] for k in sorted(files)],
        "relationships": [
            dict({"spdxElementId": a, "relationshipType": kind, "relatedSpdxElement": b},
                 **({"comment": c} if c else {}))
            for a, kind, b, c in sorted(relationships, key=lambda r: (r[0], r[1], r[2], r[3] or ""))
        ],
    }
    args.output.write_text(json.dumps(document, indent=2, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
