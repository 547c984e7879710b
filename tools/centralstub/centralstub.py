#!/usr/bin/python3
"""A stand-in of the maker's central server for tests and the demo.

It answers the server events of the groups TDataServerMethods.EventosRegistro
(ConsultaFaturasEmpresa, BaixaDocumentoFatura), .EventosPessoa (VerificaWhatsappFones)
and .EventosOne (PostTelefone, GetTelefone) the way a REST Dataware 1.4.3 server does,
reading requests as strictly as tools/rdwserver.py does, with Basic authentication
checked against --user and --password. Every event takes CNPJ and Registro (strings, in)
and answers Mensagem (string) and Result (Boolean); its own parameters:

  ConsultaFaturasEmpresa  JsonData out string
  BaixaDocumentoFatura    IdwRegFatura in/out string, Arquivo out blob
  VerificaWhatsappFones   JsonData in/out string (the phone list)
  PostTelefone            JsonData string sent filled (odOUT or odINOUT), the phone list
  GetTelefone             as PostTelefone

A phone list is a JSON array of objects {"numero": "<digits>", "whatsapp": <number>}; a
sent list that is not one is refused with 400. Every request is appended to
<dir>/requests.jsonl with its event, group, user agent, status and decoded parameters
(blobs as Base64, out-parameters sent null as null).

How to answer is read from <dir>/control.json at each request, e.g.
{"whatsapp": ["11987654321"]} or {"mode": "result-false", "message": "Empresa não
encontrada", "times": 1}. Keys:
  mode      "ok" (default), "result-false" (200, Result false, Mensagem = message),
            "error500" (500 with message in the body), "reason500" (500, empty body,
            message escaped in the reason phrase), "drop" (connection closed unanswered)
  event     the control applies only to this event
  times     counts the uses down (absent: always)
  message   the text of the failure modes ("Falha simulada" when absent)
  jsondata  the JsonData answered, as it stands (any text, malformed included)
  whatsapp  phone events without jsondata: the sent list answered with these numbers'
            "whatsapp" 1 and the others' 0
  arquivo   BaixaDocumentoFatura: the document's bytes in Base64 (default: the text
            "%PDF-1.4 fatura <IdwRegFatura>")
Without jsondata, ConsultaFaturasEmpresa answers "[]".
"""

import base64
import json
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import rdwserver  # noqa: E402  (tools/rdwserver.py, the event server's reading and answers)

PREFIX = "TDataServerMethods."
COMMON = {"CNPJ": ("in", "ovString"), "REGISTRO": ("in", "ovString"),
          "MENSAGEM": ("out", "ovString"), "RESULT": ("out", "ovBoolean")}
PHONES = {"JSONDATA": ("filled", "ovString")}
# event -> (group, its own parameters: kind and type). Kinds: "in" odIN with a value,
# "out" odOUT null, "inout" odINOUT with a value, "filled" odOUT or odINOUT with a value.
EVENTS = {
    "ConsultaFaturasEmpresa": ("EventosRegistro", {"JSONDATA": ("out", "ovString")}),
    "BaixaDocumentoFatura": ("EventosRegistro", {"IDWREGFATURA": ("inout", "ovString"),
                                                 "ARQUIVO": ("out", "ovBlob")}),
    "VerificaWhatsappFones": ("EventosPessoa", {"JSONDATA": ("inout", "ovString")}),
    "PostTelefone": ("EventosOne", PHONES),
    "GetTelefone": ("EventosOne", PHONES),
}
DIRECTIONS = {"in": ("odIN",), "out": ("odOUT",), "inout": ("odINOUT",), "filled": ("odOUT", "odINOUT")}

LOCK = threading.Lock()


def phone_list(text):
    try:
        phones = json.loads(text)
    except ValueError:
        raise rdwserver.BadRequest("JsonData is not JSON: " + text[:80])
    if not isinstance(phones, list) or not all(
            isinstance(p, dict) and isinstance(p.get("numero"), str) and isinstance(p.get("whatsapp"), int)
            for p in phones):
        raise rdwserver.BadRequest("JsonData is not a phone list: " + text[:80])
    return phones


class Handler(rdwserver.EventHandler):
    server_version = "CentralStub/1.0"

    def do_POST(self):
        length = self.headers.get("Content-Length")
        if length is None or self.headers.get("Transfer-Encoding"):
            self.record({"error": "no Content-Length"})
            self.reply(411, b"Content-Length required")
            return
        body = self.rfile.read(int(length))
        event = next((e for e in EVENTS if e.lower() == self.path.strip("/").lower()), None)
        entry = {"path": self.path, "event": event, "user_agent": self.headers.get("User-Agent"),
                 "authorization": self.headers.get("Authorization")}
        if not rdwserver.authorized(self.headers, self.server.user, self.server.password):
            self.finish_entry(entry, 401)
            self.reply(401, rdwserver.UNAUTHORIZED, headers=[("WWW-Authenticate", 'Basic realm="REST Dataware"')])
            return
        try:
            group, params = rdwserver.read_event(self.headers, body)
            entry["group"] = group
            if event is None or group != PREFIX + EVENTS[event][0]:
                self.finish_entry(entry, 404)
                self.reply(404, b"Event not found...")
                return
            values = self.read_params(event, params)
        except rdwserver.BadRequest as e:
            entry["error"] = str(e)
            self.finish_entry(entry, 400)
            self.reply(400, str(e).encode())
            return
        entry["params"] = {k: base64.b64encode(v).decode() if isinstance(v, bytes) else v for k, v in values.items()}
        entry["directions"] = {k: params[k][0] for k in params}
        self.answer(event, params, values, entry)

    def finish_entry(self, entry, status, mode=None):
        entry["status"] = status
        if mode:
            entry["mode"] = mode
        self.record(entry)

    def read_params(self, event, params):
        expected = dict(COMMON, **EVENTS[event][1])
        if set(params) != set(expected):
            raise rdwserver.BadRequest("parameters %s, expected %s" % (sorted(params), sorted(expected)))
        values = {}
        for name, (kind, vtype) in expected.items():
            direction, encoded, ptype, raw = params[name]
            if direction not in DIRECTIONS[kind] or ptype != vtype:
                raise rdwserver.BadRequest("parameter %s: %s %s" % (name, direction, ptype))
            if kind == "out":
                if raw is not None:
                    raise rdwserver.BadRequest("output %s must be sent null" % name)
                values[name] = None
            else:
                values[name] = rdwserver.decode_value(name, encoded, vtype, raw)
        if event != "ConsultaFaturasEmpresa" and event != "BaixaDocumentoFatura":
            phone_list(values["JSONDATA"])
        return values

    def answer(self, event, params, values, entry):
        ctl = rdwserver.ControlFile(self.server.store, LOCK).take(
            lambda c: c.get("event") in (None, event)) or {}
        mode = ctl.get("mode", "ok")
        message = ctl.get("message", "Falha simulada")
        if mode == "drop":
            self.finish_entry(entry, 0, mode)
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if mode == "error500":
            self.finish_entry(entry, 500, mode)
            self.reply(500, message.encode())
            return
        if mode == "reason500":
            self.finish_entry(entry, 500, mode)
            self.reply(500, b"", reason=rdwserver.rdw_escape(message))
            return
        accepted = mode != "result-false"
        out = dict(values)
        out["MENSAGEM"] = "" if accepted else message
        out["RESULT"] = accepted
        if accepted:
            out.update(self.outputs(event, values, ctl))
        self.finish_entry(entry, 200, mode)
        # Every parameter sent odOUT or odINOUT comes back, in the order sent.
        answered = [rdwserver.out_param(name, params[name][2], out[name] if out[name] is not None else "",
                                        params[name][0])
                    for name in params if params[name][0] in ("odOUT", "odINOUT")]
        self.reply(200, rdwserver.envelope(answered))

    def outputs(self, event, values, ctl):
        if event == "BaixaDocumentoFatura":
            default = base64.b64encode(("%PDF-1.4 fatura " + values["IDWREGFATURA"]).encode()).decode()
            return {"ARQUIVO": base64.b64decode(ctl.get("arquivo", default))}
        if "jsondata" in ctl:
            return {"JSONDATA": ctl["jsondata"]}
        if event == "ConsultaFaturasEmpresa":
            return {"JSONDATA": "[]"}
        marked = set(ctl.get("whatsapp", []))
        phones = [{"numero": p["numero"], "whatsapp": 1 if p["numero"] in marked else 0}
                  for p in phone_list(values["JSONDATA"])]
        return {"JSONDATA": json.dumps(phones)}


if __name__ == "__main__":
    sys.exit(rdwserver.main(Handler, __doc__.splitlines()[0], "centralstub answering from %s"))
