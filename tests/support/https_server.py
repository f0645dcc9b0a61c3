#!/usr/bin/python3
"""A small HTTPS server on 127.0.0.1 for the update check's tests.

Serves the files of a folder under these paths:
  /files/NAME          with Content-Length
  /nolength/NAME       without Content-Length (the body ends with the connection)
  /hang/NAME           accepts the request and never answers
  /redirect-away/NAME  302 to a plain-HTTP address outside the machine
  /redirect-local/NAME 302 to /files/NAME
Every request is appended to requests.log in the folder: method, path,
User-Agent and Accept, tab-separated. The chosen port is written to --port-file.
"""
import argparse
import http.server
import os
import ssl
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def record(self):
            with lock, open(os.path.join(args.root, "requests.log"), "a") as log:
                log.write("\t".join([self.command, self.path, self.headers.get("User-Agent", ""),
                                     self.headers.get("Accept", "")]) + "\n")

        def answer(self, head):
            self.record()
            parts = self.path.split("/", 2)
            route, name = (parts[1], parts[2]) if len(parts) == 3 else ("", "")
            path = os.path.join(args.root, os.path.basename(name))
            if route == "hang":
                time.sleep(3600)
                return
            if route == "redirect-away":
                self.send_response(302)
                self.send_header("Location", "http://192.0.2.1/" + name)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if route == "redirect-local":
                self.send_response(302)
                self.send_header("Location", "/files/" + name)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if route not in ("files", "nolength") or not os.path.isfile(path):
                body = b"not found"
                self.send_response(404)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if not head:
                    self.wfile.write(body)
                return
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if route == "files":
                self.send_header("Content-Length", str(len(body)))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            if not head:
                self.wfile.write(body)

        def do_HEAD(self):
            self.answer(True)

        def do_GET(self):
            self.answer(False)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
