#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Time from `brelmox update --latest` to its first page, on a cold cache (the image downloaded)
and on a warm one (the image kept from before; the list is fetched and proven each time), against
`brelmox update FILE` of the same image. Everything is made here in a scratch folder: a throwaway
maker's key, an image, the signed list, and a server on 127.0.0.1.

    python3 bench/catalog/latest_time.py build/release/cli/brelmox [RUNS]
"""

import functools
import http.server
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def main():
    brelmox = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    work = pathlib.Path(tempfile.mkdtemp(prefix="brelmox-latest-"))
    site = work / "site"
    site.mkdir()
    key = work / "maker.pem"
    subprocess.run(["openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out",
                    str(key)], check=True, capture_output=True)
    subprocess.run(["openssl", "ec", "-in", str(key), "-pubout", "-out", str(work / "maker.pub.pem")],
                   check=True, capture_output=True)
    payload = work / "payload.bin"
    payload.write_bytes(os.urandom(60 * 1024))
    image = site / "KV874C-V2.00.dfu"
    subprocess.run([brelmox, "pack", "--model", "KV874C", "--version", "V2.00", "--format", "0.3",
                    str(payload), str(image)], check=True, capture_output=True)
    subprocess.run([brelmox, "catalog", "make", str(site), "--key", str(key)], check=True,
                   capture_output=True)

    handler = functools.partial(QuietHandler, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = f"http://127.0.0.1:{server.server_address[1]}/catalog.json"
    cache = work / "cache"
    environment = dict(os.environ, XDG_CACHE_HOME=str(cache))
    common = ["--yes", "--json", "--simulate=KV874C"]
    latest = [brelmox, "update", "--latest", "--catalog", address, "--trust-key",
              str(work / "maker.pub.pem"), *common]

    def first_page(args, cold):
        if cold:
            shutil.rmtree(cache, ignore_errors=True)
        start = time.monotonic()
        process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True, env=environment)
        seen = None
        for line in process.stdout:
            if seen is None and '"event":"progress"' in line:
                seen = (time.monotonic() - start) * 1000
        if process.wait() != 0 or seen is None:
            sys.exit(f"{' '.join(args)} did not update the simulated device")
        return seen

    cases = [("update FILE", [brelmox, "update", str(image), *common], False),
             ("update --latest, cold cache", latest, True),
             ("update --latest, warm cache", latest, False)]
    try:
        for name, args, cold in cases:
            first_page(args, cold)  # a run to warm the system's own caches
            times = [first_page(args, cold) for _ in range(runs)]
            print(f"{name}: median {statistics.median(times):.0f} ms "
                  f"({min(times):.0f} to {max(times):.0f}, {runs} runs)")
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


if __name__ == "__main__":
    main()
