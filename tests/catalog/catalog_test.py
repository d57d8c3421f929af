#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""`brelmox catalog`, `update --latest` and `station --latest` against a server of the test's
own on 127.0.0.1, over http and over https with a certificate authority the test makes.

The server holds a good catalog and its images, and the faults a real server could show: a
catalog with one byte changed, one signed with another key, an image whose bytes differ from its
entry, an older serial, an entry whose file climbs out of its folder, a catalog of 2 MiB, a
server that accepts and never answers, one that trickles, a 404. Every case checks the exit
code, the message, what was downloaded and what the cache holds afterwards.

catalog_test.py PROGRAM SCHEMA [WINE-RUN PREFIX]: with WINE-RUN the program is the Windows
build's, run under Wine; it keeps its cache in the prefix's LOCALAPPDATA.
"""
import http.server
import json
import os
import pathlib
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
failures = []


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


try:
    import jsonschema
except ImportError:
    skip("python3-jsonschema is not installed (scripts/deps.sh installs it)")
if shutil.which("openssl") is None:
    skip("the openssl program is not installed (scripts/deps.sh installs it)")

program = sys.argv[1]
schema = json.loads(pathlib.Path(sys.argv[2]).read_text())
wine = sys.argv[3:5] if len(sys.argv) >= 5 else None
validator = jsonschema.Draft202012Validator(schema)
work = pathlib.Path(tempfile.mkdtemp(prefix="brelmox-catalog-"))
# Each program run is bounded: one that hangs fails the test instead of holding it.
RUN_LIMIT = 120


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}")


def host_path(path):
    """The path as the program under test names it."""
    return "Z:" + str(path).replace("/", "\\") if wine else str(path)


def command(args):
    return (wine + [program] if wine else [program]) + args


def cache_root(case):
    if wine:
        user = os.environ.get("USER") or "root"
        return (pathlib.Path(wine[1]) / "drive_c" / "users" / user / "AppData" / "Local" /
                "Brelmox Updater" / "cache")
    return work / "cache" / case / "brelmox"


def environment(case):
    env = dict(os.environ, XDG_CACHE_HOME=str(work / "cache" / case))
    env.pop("http_proxy", None)
    env.pop("https_proxy", None)
    return env


def run(case, args):
    result = subprocess.run(command(args), capture_output=True, text=True,
                            env=environment(case), timeout=RUN_LIMIT)
    return result.returncode, result.stdout, result.stderr


def cached(case):
    root = cache_root(case)
    if not root.exists():
        return []
    return sorted(str(p.relative_to(root)).replace("\\", "/") for p in root.rglob("*")
                  if p.is_file())


def clear_cache(case):
    shutil.rmtree(cache_root(case), ignore_errors=True)


# --- Keys, images and catalogs -----------------------------------------------------------------

def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_key(name):
    openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", str(work / f"{name}.pem"))
    openssl("ec", "-in", str(work / f"{name}.pem"), "-pubout", "-out", str(work / f"{name}.pub.pem"))
    return work / f"{name}.pem", work / f"{name}.pub.pem"


def raw_signature(der):
    """r || s, 32 bytes each, from the DER form openssl writes."""
    def integer(at):
        assert der[at] == 0x02
        length = der[at + 1]
        value = der[at + 2:at + 2 + length]
        return int.from_bytes(value, "big").to_bytes(32, "big"), at + 2 + length
    at = 2 if der[1] < 0x80 else 3
    r, at = integer(at)
    s, _ = integer(at)
    return r + s


def sign(data, key):
    source = work / "to-sign"
    source.write_bytes(data)
    der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key), str(source)],
                         check=True, capture_output=True).stdout
    return raw_signature(der)


def pack(model, version, seed):
    payload = work / f"payload-{seed}"
    payload.write_bytes(bytes((i * seed + 7) % 256 for i in range(3000 + 4 * seed)))
    out = work / f"{model}-{version}.dfu"
    subprocess.run(command(["pack", "--model", model, "--version", version, "--force",
                            host_path(payload), host_path(out)]),
                   check=True, capture_output=True, timeout=RUN_LIMIT)
    return out.read_bytes()


def sha256(data):
    import hashlib
    return hashlib.sha256(data).hexdigest()


def entry(model, version, data, file, notes=""):
    return {"model": model, "version": version, "released": "2027-01-02", "size": len(data),
            "sha256": sha256(data), "file": file, "notes": notes}


def catalog(serial, images, valid=True):
    document = {"format": 1, "serial": serial, "made": "2027-01-02T10:00:00Z", "images": images}
    # Every catalog the test makes is checked against the schema, the faulty one refused by it.
    check(validator.is_valid(document) == valid, f"the schema judges {document} wrongly")
    return (json.dumps(document, indent=2) + "\n").encode()


maker_key, maker_public = make_key("maker")
other_key, _ = make_key("other")
old_image = pack("KV874C", "V1.9", 1)
new_image = pack("KV874C", "V1.10", 2)
trigger_image = pack("KV731C", "V2.0", 3)
good_entries = [entry("KV874C", "V1.9", old_image, "kv874c/V1.9.dfu"),
                entry("KV874C", "V1.10", new_image, "kv874c/V1.10.dfu", "Faster flash."),
                entry("KV731C", "V2.0", trigger_image, "kv731c/V2.0.dfu")]
good = catalog(5, good_entries)
changed = bytearray(good)
changed[good.index(b'"serial": 5') + 10] = ord("9")  # serial 9, signature of serial 5
tampered = bytes(changed)
climbing = catalog(6, [entry("KV874C", "V1.10", new_image, "../good/kv874c/V1.10.dfu")],
                   valid=False)
bad_image = catalog(5, [entry("KV874C", "V1.10", new_image, "kv874c/V1.10.dfu")])
different = bytearray(new_image)
different[100] ^= 0xFF

files = {
    "/good/catalog.json": good, "/good/catalog.json.sig": sign(good, maker_key),
    "/good/kv874c/V1.9.dfu": old_image, "/good/kv874c/V1.10.dfu": new_image,
    "/good/kv731c/V2.0.dfu": trigger_image,
    "/tampered/catalog.json": tampered, "/tampered/catalog.json.sig": sign(good, maker_key),
    "/otherkey/catalog.json": good, "/otherkey/catalog.json.sig": sign(good, other_key),
    "/badimage/catalog.json": bad_image, "/badimage/catalog.json.sig": sign(bad_image, maker_key),
    "/badimage/kv874c/V1.10.dfu": bytes(different),
    "/older/catalog.json": catalog(4, good_entries),
    "/climb/catalog.json": climbing, "/climb/catalog.json.sig": sign(climbing, maker_key),
    "/huge/catalog.json": b" " * (2 * 1024 * 1024), "/huge/catalog.json.sig": b"x" * 64,
    "/slowimage/catalog.json": bad_image, "/slowimage/catalog.json.sig": sign(bad_image, maker_key),
    "/slowimage/kv874c/V1.10.dfu": new_image,
}
files["/older/catalog.json.sig"] = sign(files["/older/catalog.json"], maker_key)
for name in [f for f in files if f.startswith("/good/")]:
    files["/switch/" + name[len("/good/"):]] = files[name]

# --- The server --------------------------------------------------------------------------------

stop = threading.Event()
requests = []
switch = {"mode": "good"}  # what /switch/ does: serve the good catalog, hang, or answer 404


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        requests.append(self.path)
        if self.path.startswith("/hang/") or (self.path.startswith("/switch/") and
                                               switch["mode"] == "hang"):
            stop.wait(60)  # accepts and never answers, until the test ends
            return
        if self.path.startswith("/switch/") and switch["mode"] == "404":
            self.send_error(404)
            return
        if self.path.startswith("/slow/") or (self.path.startswith("/slowimage/") and
                                               self.path.endswith(".dfu")):
            body = files.get(self.path, b"x" * 4096)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            # A few bytes now and then: far less than the tool's 1 KiB a second.
            for at in range(0, len(body), 8):
                if stop.wait(0.2):
                    return
                try:
                    self.wfile.write(body[at:at + 8])
                    self.wfile.flush()
                except OSError:
                    return
            return
        body = files.get(self.path)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except OSError:
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
# The server is a thread of this process: it ends with the test, however the test ends.
base = f"http://127.0.0.1:{server.server_address[1]}"
trust = ["--trust-key", host_path(maker_public), "--timeout", "1"]


def make_test_ca():
    """A throwaway certificate authority, and a certificate it signed for localhost only (a
    name: Wine matches no address in a certificate)."""
    ca_key, ca, key, request, cert = (work / n for n in ("ca.key", "ca.pem", "server.key",
                                                          "server.csr", "server.pem"))
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", str(ca_key), "-out", str(ca), "-days", "2",
            "-subj", "/CN=brelmox test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign")
    openssl("req", *curve, "-keyout", str(key), "-out", str(request), "-subj", "/CN=localhost")
    (work / "server.ext").write_text("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", str(request), "-CA", str(ca), "-CAkey", str(ca_key),
            "-CAcreateserial", "-out", str(cert), "-days", "2", "-extfile",
            str(work / "server.ext"))
    return ca, cert, key


test_ca, server_cert, server_key = make_test_ca()
tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
tls.load_cert_chain(server_cert, server_key)
secure_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
secure_server.daemon_threads = True
secure_server.socket = tls.wrap_socket(secure_server.socket, server_side=True)
threading.Thread(target=secure_server.serve_forever, daemon=True).start()
secure_port = secure_server.server_address[1]


def catalog_run(case, folder, *more):
    return run(case, ["catalog", "--catalog", f"{base}/{folder}/catalog.json", *trust, *more])


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def cached_catalogs(case):
    return [f for f in cached(case) if f.startswith("catalog-")]


def cached_images(case):
    return [f for f in cached(case) if f.startswith("images/")]


def latest_run(case, folder, *more):
    return run(case, ["update", "--latest", "--yes", "--catalog",
                      f"{base}/{folder}/catalog.json", *trust, *more])


UPDATED = "Updated successfully."


# --- The cases ---------------------------------------------------------------------------------

def test_good_catalog_listed_fetched_and_kept():
    case = "good"
    clear_cache(case)
    code, out, err = catalog_run(case, "good", "--json", "--simulate=KV874C")
    check(code == 0, f"good: exit {code}: {err}")
    lines = json_lines(out)
    check(lines[0]["event"] == "catalog" and lines[0]["serial"] == 5 and
          not lines[0]["fromCache"], f"good: {lines[0]}")
    images = {(l["model"], l["version"]): l for l in lines[1:]}
    check(images[("KV874C", "V1.10")]["newest"] and not images[("KV874C", "V1.9")]["newest"],
          "good: V1.10 is the newest KV874C, by numbers compared part by part")
    check(images[("KV874C", "V1.10")]["fits"] == ["1-1.1"] and
          images[("KV731C", "V2.0")]["fits"] == [], f"good: fits {images}")
    check(all(l["trustKey"] == host_path(maker_public) for l in lines),
          "good: every JSON line names the trusted key file")
    check("instead of the maker's" in err, f"good: the key file is not mentioned: {err}")
    check(len(cached_catalogs(case)) == 2 and any(f.startswith("highest-serial-key-")
                                                  for f in cached(case)),
          f"good: cache {cached(case)}")

    code, out, err = run(case, ["catalog", "--catalog", f"{base}/good/catalog.json", *trust])
    check(code == 0 and "KV874C V1.10, released 2027-01-02, " in out and "(the newest)" in out and
          "Faster flash." in out, f"good text: {code} {out} {err}")

    code, out, err = catalog_run(case, "good", "--json", "--fetch", "kv874c")
    fetched = json_lines(out)[-1] if code == 0 else {}
    check(code == 0 and fetched.get("downloaded") is True and
          fetched.get("version") == "V1.10", f"fetch: {code} {out} {err}")
    check(f"images/{sha256(new_image)}.dfu" in cached(case), f"fetch: cache {cached(case)}")
    kept = cache_root(case) / "images" / f"{sha256(new_image)}.dfu"
    check(kept.read_bytes() == new_image, "fetch: the kept image is the served one")
    requests.clear()
    code, out, err = catalog_run(case, "good", "--json", "--fetch", "KV874C")
    check(code == 0 and json_lines(out)[-1]["downloaded"] is False and
          not any(r.endswith(".dfu") for r in requests), "fetch again: taken from the cache")


def test_refused_catalogs_keep_nothing():
    cases = [
        ("tampered", "not signed by the key in", 1),
        ("otherkey", "not signed by the key in", 1),
        ("climb", "lies outside the catalog's folder", 1),
        ("huge", "larger than 1 MiB: refused, nothing was downloaded", 1),
    ]
    for folder, message, expected in cases:
        clear_cache(folder)
        requests.clear()
        code, out, err = catalog_run(folder, folder, "--fetch", "KV874C")
        check(code == expected and message in err, f"{folder}: exit {code}: {err}")
        check(cached(folder) == [], f"{folder}: the cache holds {cached(folder)}")
        check(not any(r.endswith(".dfu") for r in requests), f"{folder}: an image was fetched")


def test_older_catalog_refused():
    case = "older"
    clear_cache(case)
    code, _, err = catalog_run(case, "good")
    check(code == 0, f"older: the good one first: {err}")
    before = cached(case)
    code, _, err = catalog_run(case, "older")
    check(code == 1 and "older (number 4) than one this computer has seen (number 5)" in err,
          f"older: exit {code}: {err}")
    check(cached(case) == before, f"older: the cache changed: {cached(case)}")


def test_image_that_differs_from_its_entry():
    case = "badimage"
    clear_cache(case)
    code, _, err = catalog_run(case, "badimage", "--fetch", "KV874C")
    check(code == 3 and "is not the one the maker's list of firmware names (its SHA-256 differs)"
          in err, f"badimage: exit {code}: {err}")
    check(not any(f.startswith("images/") for f in cached(case)),
          f"badimage: the cache holds {cached(case)}")


def test_server_gone_quiet():
    case = "switch"
    clear_cache(case)
    # No kept copy: the reason, and that there is none.
    for folder, message in (("hang", "did not answer within 1 s"),
                            ("missing", "HTTP status 404"),
                            ("slow", "sent less than 1 KiB a second for 1 s")):
        code, _, err = catalog_run(case, folder)
        check(code == 6 and message in err and "no list of firmware from there is kept" in err,
              f"{folder}: exit {code}: {err}")
    # Nobody at the address at all: a port that was just free.
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        closed = probe.getsockname()[1]
    code, _, err = run(case, ["catalog", "--catalog", f"http://127.0.0.1:{closed}/catalog.json",
                              *trust])
    check(code == 6 and "nobody answers at" in err and "no list of firmware from there is kept"
          in err, f"closed port: exit {code}: {err}")
    check(cached(case) == [], f"quiet: the cache holds {cached(case)}")
    # A kept copy: used, with its age.
    switch["mode"] = "good"
    code, _, err = catalog_run(case, "switch")
    check(code == 0, f"switch: {err}")
    for mode, message in (("hang", "did not answer within 1 s"), ("404", "HTTP status 404")):
        switch["mode"] = mode
        code, out, err = catalog_run(case, "switch", "--json")
        lines = json_lines(out)
        check(code == 0 and message in err and
              "using the list of firmware kept on this computer, fetched less than a minute ago"
              in err and lines[0]["fromCache"] and "ageSeconds" in lines[0],
              f"switch {mode}: exit {code}: {out} {err}")
    switch["mode"] = "good"


def test_bad_addresses_and_keys():
    case = "usage"
    for url in ("http://example.com/catalog.json", "ftp://127.0.0.1/catalog.json",
                "https://user@example.com/catalog.json", "http://127.0.0.1.example.com/c.json"):
        code, _, err = run(case, ["catalog", "--catalog", url, *trust])
        check(code == 2 and "is not an https address" in err, f"{url}: exit {code}: {err}")
    code, _, err = run(case, ["catalog", "--catalog", f"{base}/good/catalog.json",
                              "--trust-key", host_path(maker_key.parent / "to-sign")])
    check(code == 2 and "--trust-key" in err, f"a key file that is no key: {code} {err}")
    # This build holds none of the maker's keys: it believes no catalog and says so.
    code, _, err = run(case, ["catalog", "--catalog", f"{base}/good/catalog.json"])
    check(code == 1 and "holds none of the maker's keys" in err, f"no maker key: {code} {err}")
    check(cached(case) == [], f"usage: the cache holds {cached(case)}")


def test_interrupted_download_keeps_nothing():
    # The image comes at a few bytes a second: Ctrl-C arrives while it is being downloaded.
    for name, args in (("catalog", ["catalog", "--fetch", "KV874C"]),
                       ("update", ["update", "--latest", "--yes", "--simulate=KV874C"])):
        case = "interrupt-" + name
        clear_cache(case)
        requests.clear()
        process = subprocess.Popen(
            command(args + ["--catalog", f"{base}/slowimage/catalog.json", "--trust-key",
                            host_path(maker_public), "--timeout", "30"]),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment(case))
        deadline = time.monotonic() + 60
        while not any(r.endswith(".dfu") for r in requests) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.3)
        process.send_signal(signal.SIGINT)
        try:
            out, err = process.communicate(timeout=RUN_LIMIT)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
        check(process.returncode == 130 and "interrupted: nothing was kept" in err and
              UPDATED not in out, f"interrupt {name}: exit {process.returncode}: {err}")
        check(cached_images(case) == [] and not any(".tmp" in f or "~" in f
                                                    for f in cached(case)),
              f"interrupt {name}: the cache holds {cached(case)}")


def test_update_latest_cold_warm_and_offline():
    case = "latest"
    clear_cache(case)
    switch["mode"] = "good"
    requests.clear()
    code, out, err = latest_run(case, "switch", "--simulate=KV874C")
    check(code == 0 and "The newest firmware for KV874C: V1.10, released 2027-01-02, downloaded "
          "and proven" in out and UPDATED in out, f"latest cold: exit {code}: {out} {err}")
    check("/switch/kv874c/V1.10.dfu" in requests and
          cached_images(case) == [f"images/{sha256(new_image)}.dfu"],
          f"latest cold: fetched {requests}, cache {cached(case)}")
    requests.clear()
    code, out, err = latest_run(case, "switch", "--simulate=KV874C")
    check(code == 0 and "V1.10, released 2027-01-02, kept on this computer" in out and
          UPDATED in out and not any(r.endswith(".dfu") for r in requests),
          f"latest warm: exit {code}: {requests} {out} {err}")
    # The server no longer answers: what is kept does, and the tool says how old the list is.
    switch["mode"] = "hang"
    code, out, err = latest_run(case, "switch", "--simulate=KV874C", "--json")
    lines = json_lines(out)
    check(code == 0 and "fetched less than a minute ago" in err and
          lines[0]["event"] == "catalog" and lines[0]["fromCache"] and
          any(l["event"] == "latest" and l["downloaded"] is False for l in lines),
          f"latest offline: exit {code}: {out} {err}")
    switch["mode"] = "good"


def test_update_latest_gives_each_device_its_own_models_image():
    case = "latest-all"
    clear_cache(case)
    code, out, err = latest_run(case, "good", "--all", "--json",
                                "--simulate=KV874C,trigger,KV317LX")
    lines = json_lines(out)
    latest = sorted((l["model"], l["version"]) for l in lines if l["event"] == "latest")
    skipped = [l for l in lines if l["event"] == "skip"]
    check(code == 0 and latest == [("KV731C", "V2.0"), ("KV874C", "V1.10")],
          f"all: exit {code}: {latest} {err}")
    check(len(skipped) == 1 and "has no image for the KV317LX" in json.dumps(skipped),
          f"all: the model without an image: {skipped}")
    check(sorted(cached_images(case)) == sorted(f"images/{sha256(i)}.dfu"
                                                for i in (new_image, trigger_image)),
          f"all: cache {cached(case)}")


def test_update_latest_refusals_update_nothing():
    # (folder, devices, exit code, message, what the cache holds afterwards)
    cases = [
        ("tampered", "KV874C", 1, "not signed by the key in", []),
        ("otherkey", "KV874C", 1, "not signed by the key in", []),
        ("climb", "KV874C", 1, "lies outside the catalog's folder", []),
        ("huge", "KV874C", 1, "larger than 1 MiB: refused, nothing was downloaded", []),
        ("badimage", "KV874C", 3, "its SHA-256 differs", ["catalog"]),
        ("hang", "KV874C", 6, "no list of firmware from there is kept", []),
        ("missing", "KV874C", 6, "HTTP status 404", []),
        ("slow", "KV874C", 6, "sent less than 1 KiB a second", []),
        ("good", "KV317LX", 4, "has no image for the KV317LX", ["catalog"]),
        ("good", "KV874C,trigger", 2, "take different images", ["catalog"]),
    ]
    for folder, devices, expected, message, kept in cases:
        case = f"refuse-{folder}-{devices}"
        clear_cache(case)
        code, out, err = latest_run(case, folder, f"--simulate={devices}")
        check(code == expected and message in err and UPDATED not in out,
              f"latest {folder} {devices}: exit {code}: {err}")
        check(cached_images(case) == [] and bool(cached_catalogs(case)) == ("catalog" in kept),
              f"latest {folder} {devices}: the cache holds {cached(case)}")
    # The list is fetched and kept, but the image is not there: nothing to fall back on.
    case = "refuse-noimage"
    clear_cache(case)
    files["/noimage/catalog.json"] = files["/good/catalog.json"]
    files["/noimage/catalog.json.sig"] = files["/good/catalog.json.sig"]
    code, out, err = latest_run(case, "noimage", "--simulate=KV874C")
    check(code == 6 and "is not kept on this computer" in err and UPDATED not in out,
          f"latest noimage: exit {code}: {err}")


def test_station_latest():
    case = "station"
    clear_cache(case)
    code, out, err = run(case, ["station", "--latest", "KV874C", "--count", "1", "--yes",
                                "--catalog", f"{base}/good/catalog.json", *trust,
                                "--simulate=KV874C"])
    check(code == 0 and "The newest firmware for KV874C: V1.10" in out,
          f"station: exit {code}: {out} {err}")
    code, out, err = run(case, ["station", "--latest", "KV999", "--count", "1", "--yes",
                                "--catalog", f"{base}/good/catalog.json", *trust,
                                "--simulate=KV874C"])
    check(code == 4 and "has no image for KV999: the station does not start" in err,
          f"station without an image: exit {code}: {err}")
    for args, message in ((["update", "--yes", "--simulate"], "FILE is required"),
                          (["update", "--latest", host_path(maker_key)], "give one of them"),
                          (["update", "--latest", "--wait"], "--wait-for N"),
                          (["station", "--yes"], "IMAGE is required")):
        code, _, err = run(case, args)
        check(code == 2 and message in err, f"{args}: exit {code}: {err}")


def test_catalog_make():
    case = "make"
    folder = work / "site"
    (folder / "kv874c").mkdir(parents=True)
    (folder / "kv874c" / "V1.10.dfu").write_bytes(new_image)
    (folder / "kv874c" / "V1.10.dfu.notes").write_text("Faster flash.\n")
    (folder / "KV731C-V2.0.dfu").write_bytes(trigger_image)
    code, out, err = run(case, ["catalog", "make", host_path(folder), "--key",
                                host_path(maker_key), "--serial", "7"])
    if wine:
        check(code == 1 and "does not make catalogs" in err, f"make under Wine: {code} {err}")
        return
    check(code == 0 and "verified them with the public key" in out, f"make: {code} {out} {err}")
    made = json.loads((folder / "catalog.json").read_text())
    validator.validate(made)
    check(made["serial"] == 7 and [i["file"] for i in made["images"]] ==
          ["KV731C-V2.0.dfu", "kv874c/V1.10.dfu"], f"make: {made}")
    check(made["images"][1]["notes"] == "Faster flash." and
          made["images"][1]["sha256"] == sha256(new_image), f"make: {made['images'][1]}")
    # The signature is the standard one, as another program checks it.
    signature = (folder / "catalog.json.sig").read_bytes()
    r, s = signature[:32], signature[32:]

    def der_integer(value):
        value = value.lstrip(b"\0") or b"\0"
        if value[0] & 0x80:
            value = b"\0" + value
        return bytes([2, len(value)]) + value
    body = der_integer(r) + der_integer(s)
    (work / "make.der").write_bytes(bytes([0x30, len(body)]) + body)
    verified = subprocess.run(["openssl", "dgst", "-sha256", "-verify", str(maker_public),
                               "-signature", str(work / "make.der"), str(folder / "catalog.json")],
                              capture_output=True, text=True)
    check(verified.returncode == 0, f"make: openssl does not verify it: {verified.stdout}")
    # The next one is numbered on; a number that does not grow is refused.
    code, _, err = run(case, ["catalog", "make", str(folder), "--key", str(maker_key)])
    check(code == 0 and json.loads((folder / "catalog.json").read_text())["serial"] == 8,
          f"make again: {err}")
    code, _, err = run(case, ["catalog", "make", str(folder), "--key", str(maker_key),
                              "--serial", "8"])
    check(code == 2 and "is not above" in err, f"make with an old serial: {code} {err}")
    # A key of another curve, or no key, is refused and nothing is written.
    openssl("ecparam", "-name", "secp384r1", "-genkey", "-noout", "-out", str(work / "p384.pem"))
    before = (folder / "catalog.json").read_bytes()
    for key in (work / "p384.pem", maker_public):
        code, _, err = run(case, ["catalog", "make", str(folder), "--key", str(key)])
        check(code == 1 and "is not a private key (PEM, ECDSA P-256)" in err,
              f"make with {key.name}: {code} {err}")
    check((folder / "catalog.json").read_bytes() == before, "make: a refused key wrote the list")
    # What it made is what the tool believes.
    files["/made/catalog.json"] = (folder / "catalog.json").read_bytes()
    files["/made/catalog.json.sig"] = (folder / "catalog.json.sig").read_bytes()
    files["/made/kv874c/V1.10.dfu"] = new_image
    code, out, err = catalog_run(case, "made", "--fetch", "KV874C")
    check(code == 0 and "downloaded and proven" in out, f"made: {code} {out} {err}")


def test_https_with_the_test_ca():
    case = "https"
    clear_cache(case)
    url = f"https://localhost:{secure_port}/good/catalog.json"
    code, out, err = run(case, ["update", "--latest", "--yes", "--catalog", url, *trust,
                                "--ca-file", host_path(test_ca), "--simulate=KV874C"])
    check(code == 0 and "downloaded and proven" in out and UPDATED in out,
          f"https: exit {code}: {out} {err}")
    check(cached_images(case) == [f"images/{sha256(new_image)}.dfu"], f"https: {cached(case)}")
    # Without the test CA, or under a name the certificate does not hold, the server is not
    # believed; nothing is fetched, and with nothing kept the run ends with 6.
    for name, args in (("no CA", ["--catalog", url]),
                       ("other name", ["--catalog", url.replace("localhost", "127.0.0.1"),
                                       "--ca-file", host_path(test_ca)])):
        other = f"https-{name}"
        clear_cache(other)
        code, _, err = run(other, ["catalog", *args, *trust])
        check(code == 6 and "did not prove who it is" in err and cached(other) == [],
              f"https {name}: exit {code}: {err} {cached(other)}")
    for ca, message in ((work / "no-such.pem", "no such file"),
                        (maker_public, "holds no certificate (PEM)")):
        code, _, err = run(case, ["catalog", "--catalog", url, *trust, "--ca-file",
                                  host_path(ca)])
        check(code == 2 and "--ca-file" in err and message in err,
              f"https, a CA file {ca.name}: {code} {err}")


tests = [test_good_catalog_listed_fetched_and_kept, test_refused_catalogs_keep_nothing,
         test_older_catalog_refused, test_image_that_differs_from_its_entry,
         test_server_gone_quiet, test_bad_addresses_and_keys, test_catalog_make,
         test_update_latest_cold_warm_and_offline,
         test_update_latest_gives_each_device_its_own_models_image,
         test_update_latest_refusals_update_nothing, test_station_latest,
         test_https_with_the_test_ca]
if wine:
    print("SKIPPED (this part): Ctrl-C during a download; a signal sent from here does not reach "
          "a console program under Wine as Ctrl-C")
else:
    tests.append(test_interrupted_download_keeps_nothing)
try:
    for test in tests:
        if wine:
            clear_cache("")
        print(f"--- {test.__name__}")
        test()
finally:
    stop.set()
    server.shutdown()
    secure_server.shutdown()
    shutil.rmtree(work, ignore_errors=True)
print("FAILED" if failures else "passed", f"({len(failures)} failures)")
sys.exit(1 if failures else 0)
