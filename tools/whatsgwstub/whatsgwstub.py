#!/usr/bin/python3
"""A stand-in of the WhatsGW messaging gateway for tests.

Serves POST /api/WhatsGw/Send and POST /api/WhatsGw/CheckExistNumbers (any other path or
method: 404 with a JSON body). Every request, of any method and path, is recorded as one
JSON object per line in <dir>/requests.jsonl: "method", "path", "headers" (name to value,
names as sent), "body_base64" (the raw body bytes, Base64).

How to answer is read from <dir>/control.json at each request; without it the gateway's
success envelope is sent, {"result": "success", "result_message": "..."} with 200 (a
refusal carries "Não enviado." unless told otherwise):
  {"result": "fail"}              any text: the envelope's "result" (e.g. "FAIL", "FaIl")
  {"result_message": "..."}       the envelope's message text
  {"fail_ids": ["7"]}             "fail" for requests whose body's message_custom_id is one
                                  of these, the other members' answer for the rest
  {"status": 400}                 the HTTP status of the answer (default 200)
  {"mode": "texto"}               200 with a body that is not JSON
  {"mode": "sem_result"}          200 with a JSON object without "result"
  {"mode": "queda"}               the connection is closed unanswered
"""

import base64
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import stubserver  # noqa: E402  (tools/stubserver.py, shared by the stand-ins)

PATHS = ("/api/WhatsGw/Send", "/api/WhatsGw/CheckExistNumbers")
MESSAGES = {"/api/WhatsGw/Send": "Mensagem recebida.", "/api/WhatsGw/CheckExistNumbers": "wait result on event"}


def custom_id(body):
    try:
        request = json.loads(body.decode("utf-8"))
        return request.get("message_custom_id") if isinstance(request, dict) else None
    except (UnicodeDecodeError, ValueError):
        return None


class Handler(stubserver.Handler):
    server_version = "WhatsGwStub/1.0"

    def handle_any(self):
        body = self.body()
        self.record({"method": self.command, "path": self.path,
                     "headers": {name: value for name, value in self.headers.items()},
                     "body_base64": base64.b64encode(body).decode("ascii")})
        if self.command != "POST" or self.path not in PATHS:
            self.reply(404, {"result": "fail", "result_message": "Método não encontrado."})
            return
        control = self.control()
        mode = control.get("mode")
        if mode == "queda":
            self.drop()
            return
        status = int(control.get("status", 200))
        if mode == "texto":
            self.send_body(status, "Serviço indisponível".encode(), "text/plain; charset=utf-8")
        elif mode == "sem_result":
            self.reply(status, {"result_message": "sem resultado"})
        else:
            result = control.get("result", "success")
            if custom_id(body) in control.get("fail_ids", []):
                result = "fail"
            message = MESSAGES[self.path] if result.upper() != "FAIL" else "Não enviado."
            self.reply(status, {"result": result, "result_message": control.get("result_message", message)})

    def reply(self, code, answer):
        self.send_body(code, json.dumps(answer, ensure_ascii=False).encode(), "application/json; charset=utf-8")

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = handle_any


def main():
    parser = stubserver.arguments(__doc__.splitlines()[0])
    args = parser.parse_args()
    server = stubserver.listen(args, Handler)
    stubserver.serve(server, args, "whatsgwstub recording in %s" % args.dir)


if __name__ == "__main__":
    sys.exit(main())
