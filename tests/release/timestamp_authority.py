#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A time-stamp authority for the signing test, on 127.0.0.1 only: answers each RFC 3161
request POSTed to it with `openssl ts -reply` under a throwaway certificate the test made.

    timestamp_authority.py CONFIG PORT_FILE

CONFIG is an openssl configuration with a [tsa] section; the port it listens on is written to
PORT_FILE once it is listening. It serves until it is killed."""
import http.server
import os
import subprocess
import sys
import tempfile

config, port_file = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        request = self.rfile.read(length)
        with tempfile.NamedTemporaryFile() as query:
            query.write(request)
            query.flush()
            reply = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", query.name],
                capture_output=True)
        if reply.returncode != 0:
            sys.stderr.write(reply.stderr.decode(errors="replace"))
            self.send_error(500)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".new", port_file)
server.serve_forever()
