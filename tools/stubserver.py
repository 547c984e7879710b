"""What the local stand-ins share: a threaded HTTP server on 127.0.0.1, its common
arguments, and the start-up that tells the test which port it got."""
import argparse
import http.server
import json
import os
import socketserver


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
