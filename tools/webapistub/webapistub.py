#!/usr/bin/python3
"""A stand-in of the maker's web API for tests.

Every request, of any method, is recorded: its raw body goes to <dir>/body-<n>.bin and one
JSON object per request is appended to <dir>/requests.jsonl with the method, path,
Content-Type, body file and, when the body is an envelope of the web API (a JSON object
with a text "Conteudo"), that content deciphered with the content key.

How to answer is read from <dir>/control.json at each request, {"mode": "006"}: "006",
"007" or "008" (200 with the reply object: Codigo, Mensagem, Conteudo, IdwRequisicao),
"texto" (200 with a body that is not JSON), "erro500" (500 with a text body), "queda"
(the connection is closed unanswered). Without a control file the mode is "006". The
reply object's Conteudo echoes the request's deciphered content, unless the control file
gives the text to answer with instead: {"mode": "006", "conteudo": "{\"Arquivo\": ...}"}.
"""

import json
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import stubserver  # noqa: E402  (tools/stubserver.py, shared by the stand-ins)

LOCK = threading.Lock()
MESSAGES = {"006": "Comando executado", "007": "Comando não executado: token não reconhecido",
            "008": "Comando já executado"}


def key_bytes(text):
    """The low byte of each UTF-16 unit, as the product's programs take a character."""
    data = text.encode("utf-16-le", "surrogatepass")
    return [data[i] for i in range(0, len(data), 2)]


def decipher(text, key):
    k = key_bytes(key)
    out = []
    for n in range(len(text) // 2):
        pair = text[2 * n:2 * n + 2]
        try:
            value = int(pair, 16) if all(c in "0123456789abcdefABCDEF" for c in pair) else 32
        except ValueError:
            value = 32
        if k:
            value ^= k[n % len(k)]
        out.append(chr(value))
    return "".join(out)


class Handler(stubserver.Handler):
    server_version = "WebApiStub/1.0"

    def handle_any(self):
        body = self.body()
        with LOCK:
            self.server.count += 1
            n = self.server.count
            name = "body-%d.bin" % n
            with open(os.path.join(self.server.store, name), "wb") as f:
                f.write(body)
            entry = {"method": self.command, "path": self.path,
                     "content_type": self.headers.get("Content-Type"), "body_file": name}
            conteudo = None
            try:
                envelope = json.loads(body.decode("utf-8"))
                if isinstance(envelope, dict) and isinstance(envelope.get("Conteudo"), str):
                    conteudo = decipher(envelope["Conteudo"], self.server.key)
                    entry["conteudo"] = conteudo
            except (UnicodeDecodeError, ValueError):
                pass
            self.record(entry)
        control = self.control()
        mode = control.get("mode", "006")
        if mode == "queda":
            self.drop()
            return
        if mode == "erro500":
            self.send_body(500, b"Falha interna do servidor", "text/plain; charset=utf-8")
        elif mode == "texto":
            self.send_body(200, "Servidor em manutenção".encode(), "text/plain; charset=utf-8")
        else:
            if isinstance(control.get("conteudo"), str):
                conteudo = control["conteudo"]
            answer = {"Codigo": mode, "Mensagem": MESSAGES.get(mode, ""), "Conteudo": conteudo or "",
                      "IdwRequisicao": 9000 + n}
            self.send_body(200, json.dumps(answer, ensure_ascii=False).encode(), "application/json; charset=utf-8")

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = do_OPTIONS = do_TRACE = handle_any



def main():
    parser = stubserver.arguments(__doc__.splitlines()[0])
    parser.add_argument("--key", default="quavix4816")
    args = parser.parse_args()
    server = stubserver.listen(args, Handler)
    server.key, server.count = args.key, 0
    stubserver.serve(server, args, "webapistub recording in %s" % args.dir)


if __name__ == "__main__":
    sys.exit(main())
