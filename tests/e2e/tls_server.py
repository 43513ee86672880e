#!/usr/bin/env python3
"""A small HTTPS server (TLS 1.2 at most) with routes for the TLS tests, plus
a plain HTTP listener that only records what reaches it.

    tls_server.py CERT KEY DIR PORT_FILE LOG

Both ports are chosen by the system and written to PORT_FILE as
"HTTPS_PORT HTTP_PORT" once both listen. Every request is appended to LOG as
"https GET /path" or "http GET /path".

Routes (https):
  /                     a small HTML page
  /files/NAME           the file DIR/NAME (404 when absent)
  /to-http/REST         302 to http://127.0.0.1:HTTP_PORT/REST
  /to-https/REST        302 to https://localhost:HTTPS_PORT/REST
  /missing              404 with a page
  /large-manifest       a 2 MiB JSON object whose end lies past 1 MiB
  /lying-length         declares 600 MiB, sends 64 KiB and closes
"""
import http.server
import os
import socketserver
import ssl
import sys
import threading

cert, key, folder, port_file, log_path = sys.argv[1:6]
log_lock = threading.Lock()
ports = {}


def record(scheme, method, path):
    with log_lock:
        with open(log_path, "a") as log:
            log.write(f"{scheme} {method} {path}\n")


class Handler(http.server.BaseHTTPRequestHandler):
    scheme = "https"
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=(), length=None):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            self.wfile.write(body)
        except OSError:
            pass
        self.close_connection = True

    def do_GET(self):
        record(self.scheme, "GET", self.path)
        if self.scheme == "http":
            self.reply(200, b"plain http")
            return
        path = self.path
        if path == "/":
            self.reply(200, b"<HTML><BODY><PRE>test server</PRE></BODY></HTML>\r\n",
                       [("Content-Type", "text/html")])
        elif path.startswith("/files/"):
            name = os.path.basename(path[len("/files/"):])
            full = os.path.join(folder, name)
            if not name or not os.path.isfile(full):
                self.reply(404, b"<html>not found</html>")
                return
            with open(full, "rb") as f:
                self.reply(200, f.read())
        elif path.startswith("/to-http/"):
            self.reply(302, b"", [("Location", f"http://127.0.0.1:{ports['http']}/{path[len('/to-http/'):]}")])
        elif path.startswith("/to-https/"):
            self.reply(302, b"", [("Location", f"https://localhost:{ports['https']}/{path[len('/to-https/'):]}")])
        elif path == "/large-manifest":
            filler = b"x" * (2 * 1024 * 1024)
            self.reply(200, b'{"version":"1.0.2612.11","notes":"' + filler + b'"}')
        elif path == "/lying-length":
            self.reply(200, b"\0" * 65536, length=600 * 1024 * 1024)
        else:
            self.reply(404, b"<html>no route</html>")


class PlainHandler(Handler):
    scheme = "http"


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.maximum_version = ssl.TLSVersion.TLSv1_2
context.load_cert_chain(cert, key)

secure = Server(("127.0.0.1", 0), Handler)
secure.socket = context.wrap_socket(secure.socket, server_side=True)
plain = Server(("127.0.0.1", 0), PlainHandler)
ports["https"] = secure.server_address[1]
ports["http"] = plain.server_address[1]
threading.Thread(target=plain.serve_forever, daemon=True).start()
with open(port_file + ".tmp", "w") as f:
    f.write(f"{ports['https']} {ports['http']}\n")
os.rename(port_file + ".tmp", port_file)
secure.serve_forever()
