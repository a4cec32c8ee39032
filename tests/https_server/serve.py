#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 for the tests of the HTTPS client and the report uploads.

Usage: serve.py FOLDER

Makes, in FOLDER, a test CA (ca.pem) with a server certificate for 127.0.0.1, a certificate of
the same CA for another host name, and a certificate for 127.0.0.1 from a second, unknown CA.
Listens with each on a port of its own, keeps one more port bound but not listening (so a
connection to it is refused), and writes the ports to FOLDER/ports.json once all are ready.

Every request is appended to FOLDER/requests.jsonl: listener, connection (numbered from 1 in
the order the server accepted them), method, path, headers (in order) and the body. The answer
for a path comes from FOLDER/plan.json, read at each request:
{"/path": {"status": 200, "body": "...", "size": n, "headers": {k: v}, "delay": s, "stall": s,
           "length": n, "hold": s, "cut": "close", "keep_alive": true}}
"size" pads the body to n bytes as one JSON text; "delay" waits before the status line, "stall"
after the headers. "length" announces a Content-Length of n whatever the body is: with a shorter
body, the answer ends before the length it announced. Every answer closes its connection, unless
"keep_alive" leaves it open for a client that would send another request on it. "cut" says how
the connection ends after the body: "close" (the default: a TCP close without a TLS close_notify,
as this server ends every answer), "tls" (close_notify first, then the TCP close) or "reset" (a
TCP reset); "hold" waits that long after the body before it, so the client is already waiting
for more when the end comes.
Unplanned paths answer 200 {"ok": true, "id": "0123456789ab"}.

Ends when its standard input closes (the test that started it is gone) or after 15 minutes.
"""
import itertools
import json
import os
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FOLDER = sys.argv[1]
LOCK = threading.Lock()
CONNECTIONS = itertools.count(1)


def run(*args):
    subprocess.run(args, check=True, cwd=FOLDER, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# For WinHTTP under Wine (scripts/test-win32): RSA keys, TLS 1.2, and the host in the subject's
# common name instead of an alternative name, which Wine matches against DNS names only.
COMPAT = os.environ.get("PELQ_HTTPS_COMPAT") == "1"
KEY = ["-newkey", "rsa:2048"] if COMPAT else ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"]


def make_ca(name, subject):
    run("openssl", "req", "-x509", *KEY, "-nodes",
        "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=" + subject,
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_leaf(name, ca, alt):
    with open(os.path.join(FOLDER, name + ".ext"), "w") as f:
        f.write("" if COMPAT else "subjectAltName=%s\n" % alt)
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                "keyUsage=critical,digitalSignature%s\n" % (",keyEncipherment" if COMPAT else ""))
    run("openssl", "req", *KEY, "-nodes",
        "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + alt.split(":", 1)[1])
    run("openssl", "x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
        "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext")


def plan_for(path):
    try:
        with open(os.path.join(FOLDER, "plan.json")) as f:
            plan = json.load(f)
    except (OSError, ValueError):
        plan = {}
    return plan.get(path.split("?", 1)[0], {})


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        with LOCK:
            self.number = next(CONNECTIONS)

    def log_message(self, *args):
        pass

    def record(self, body):
        entry = {"listener": self.server.name, "connection": self.number, "method": self.command,
                 "path": self.path, "headers": [[k, v] for k, v in self.headers.items()], "body": body.decode("latin-1")}
        with LOCK, open(os.path.join(FOLDER, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        plan = plan_for(self.path)
        time.sleep(float(plan.get("delay", 0)))
        text = plan.get("body", '{"ok": true, "id": "0123456789ab"}').encode("utf-8")
        if "size" in plan:
            n = int(plan["size"])
            text = b'"' + b"a" * (n - 2) + b'"'
        self.send_response(int(plan.get("status", 200)))
        extra = plan.get("headers", [])
        for k, v in (extra.items() if isinstance(extra, dict) else extra):
            self.send_header(k, v)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(plan.get("length", len(text))))
        if not plan.get("keep_alive"):
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        time.sleep(float(plan.get("stall", 0)))
        try:
            self.wfile.write(text)
            self.wfile.flush()
            time.sleep(float(plan.get("hold", 0)))
            cut = plan.get("cut", "close")
            if cut == "tls":
                # Without waiting for the client's own close_notify.
                self.connection.settimeout(0)
                try:
                    self.connection.unwrap()
                except ssl.SSLWantReadError:
                    pass
            elif cut == "reset":
                # No lingering: close() sends a RST, whatever the client has not read yet.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
                self.close_connection = True
        except OSError:
            pass  # the client stopped reading

    do_GET = answer
    do_POST = answer


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped connections are what the tests make


def listen(name, cert):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if COMPAT:
        context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(os.path.join(FOLDER, cert + ".pem"), os.path.join(FOLDER, cert + ".key"))
    server = Server(("127.0.0.1", 0), Handler, bind_and_activate=False)
    server.name = name
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=True)
    server.server_bind()
    server.server_activate()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    make_ca("ca", "Pelq Test CA")
    make_ca("stranger_ca", "Unknown Test CA")
    make_leaf("good", "ca", "IP:127.0.0.1")
    make_leaf("other_host", "ca", "DNS:other.invalid")
    make_leaf("stranger", "stranger_ca", "IP:127.0.0.1")
    ports = {name: listen(name, name) for name in ("good", "other_host", "stranger")}
    # Bound but never listening: a connection to it is refused at once.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    ports["refused"] = closed.getsockname()[1]
    tmp = os.path.join(FOLDER, "ports.json.tmp")
    with open(tmp, "w") as f:
        json.dump(ports, f)
    os.replace(tmp, os.path.join(FOLDER, "ports.json"))
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    time.sleep(900)
    os._exit(0)


main()
