"""What the local stand-ins share: a threaded HTTP server on 127.0.0.1, its common
arguments, the start-up that tells the test which port it got, and the handler base that
records requests and reads the test's wishes."""
import argparse
import http.server
import json
import os
import socketserver
import threading


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def arguments(description):
    """A parser with --dir (the stand-in's folder), --port (0: any free one) and
    --port-file (where the port is written once listening)."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    return parser


def listen(args, handler):
    os.makedirs(args.dir, exist_ok=True)
    server = Server(("127.0.0.1", args.port), handler)
    server.store = args.dir
    return server


def serve(server, args, banner):
    """Publishes the port whole (written aside, then renamed), prints the banner and serves."""
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write(str(port))
        os.replace(args.port_file + ".tmp", args.port_file)
    print("%s on 127.0.0.1:%d" % (banner, port), flush=True)
    server.serve_forever()


def read_control(store):
    """The test's wishes in <store>/control.json (replaced whole by the tests); an empty
    dict when there is none or it is not a JSON object."""
    try:
        with open(os.path.join(store, "control.json")) as f:
            control = json.load(f)
            return control if isinstance(control, dict) else {}
    except (OSError, ValueError):
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    """The base of the stand-ins' handlers: HTTP/1.1, no console log, one JSON line per
    request in <store>/requests.jsonl, control.json at each request."""
    protocol_version = "HTTP/1.1"
    RECORD_LOCK = threading.Lock()

    def log_message(self, fmt, *args):
        pass

    def control(self):
        return read_control(self.server.store)

    def record(self, entry):
        with self.RECORD_LOCK:
            with open(os.path.join(self.server.store, "requests.jsonl"), "a") as f:
                f.write(json.dumps(entry) + "\n")

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def send_body(self, code, body, ctype):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def drop(self):
        """Closes the connection unanswered."""
        self.close_connection = True
        self.connection.shutdown(2)
