#!/usr/bin/python3
"""A stand-in file server for tests: serves the files of <dir>/files over HTTP, or HTTPS
with --cert and --key.

GET and HEAD of /<name> answer the file (200 with its Content-Length) or 404. Every
request is appended to <dir>/requests.jsonl as {"method", "path"}.

How to answer is read from <dir>/control.json at each request, {"mode": "drop"}:
"normal" (the default), "drop" (headers and half of the body are sent, then the
connection is closed), "stall" (headers and half of the body, then nothing for "seconds",
default 600), "chunked" (the whole body in chunks of 64 KiB, with no Content-Length, as
a server that does not say how much it sends). "only" (a list of paths) restricts the mode to those paths; others are
answered normally.
"""

import os
import ssl
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import stubserver  # noqa: E402  (tools/stubserver.py, shared by the stand-ins)



class Handler(stubserver.Handler):
    server_version = "FileStub/1.0"

    def do_GET(self):
        self.record({"method": self.command, "path": self.path})
        name = urllib.parse.unquote(self.path.split("?", 1)[0]).lstrip("/")
        files = os.path.realpath(os.path.join(self.server.store, "files"))
        path = os.path.realpath(os.path.join(files, name))
        if not name or not path.startswith(files + os.sep) or not os.path.isfile(path):
            self.send_body(404, b"nao encontrado", "text/plain")
            return
        with open(path, "rb") as f:
            data = f.read()
        control = self.control()
        mode = control.get("mode", "normal")
        if "only" in control and self.path not in control["only"]:
            mode = "normal"
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode == "chunked" and self.command == "GET":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            try:
                for start in range(0, len(data), 65536):
                    piece = data[start:start + 65536]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            except OSError:
                # The client hung up once it had enough.
                self.close_connection = True
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if mode in ("drop", "stall"):
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            if mode == "stall":
                time.sleep(float(control.get("seconds", 600)))
            self.close_connection = True
            return
        self.wfile.write(data)

    do_HEAD = do_GET



def main():
    parser = stubserver.arguments(__doc__.splitlines()[0])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    os.makedirs(os.path.join(args.dir, "files"), exist_ok=True)
    server = stubserver.listen(args, Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    stubserver.serve(server, args, "filestub serving %s" % args.dir)


if __name__ == "__main__":
    sys.exit(main())
