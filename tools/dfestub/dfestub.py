#!/usr/bin/python3
"""A stand-in of the national NFe distribution web service (NFeDistribuicaoDFe) for tests.

HTTPS on 127.0.0.1 with --cert and --key; with --client-ca the TLS handshake requires a
client certificate issued by that CA. POST of a SOAP 1.2 envelope carrying
nfeDistDFeInteresse/nfeDadosMsg/distDFeInt (layout 1.01) is answered with retDistDFeInt in
the SOAP 1.2 answer envelope; each document goes as Base64 of gzip in a docZip with its
NSU and schema attributes.

Every request is appended to <dir>/requests.jsonl as {"path", "content_type",
"client_subject", "problems" (what is wrong with the request, empty when nothing),
"tpAmb", "cUFAutor", "CNPJ", and the one of "ultNSU", "NSU", "chNFe" asked}. A request with
problems is answered with cStat 215 (schema failure). consNSU answers the document of that
NSU and consChNFe the full invoice (procNFe) whose XML holds the key, 137 when none.

How to answer is read from <dir>/control.json at each request:
  {"documents": [{"nsu": 1, "schema": "resNFe_v1.01.xsd", "xml": "<resNFe .../>"}, ...],
   "maxNSU": 9, "perPage": 2}
      the documents after the requested ultNSU, perPage of them (default 50), with
      ultNSU = the last one's NSU: 138 while there are any, 137 (nothing new) otherwise,
      ultNSU then being the request's own; maxNSU defaults to the highest document NSU
  {"mode": "stuck"}      138 with no documents, ultNSU = the request's, maxNSU above it
  {"mode": "refuse", "cStat": "656", "xMotivo": "..."}   that status, no documents
  {"mode": "drop"}       the connection is closed unanswered
  {"mode": "fault"}      a SOAP 1.2 Fault with HTTP 500
  {"mode": "raw", "body": "..."}   that text as it is, with HTTP 200 (a hostile peer's answer)
"""

import base64
import datetime
import gzip
import os
import ssl
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import stubserver  # noqa: E402  (tools/stubserver.py, shared by the stand-ins)

SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
WSDL = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe"
NFE = "http://www.portalfiscal.inf.br/nfe"
ACTION = WSDL + "/nfeDistDFeInteresse"


def nsu15(value):
    return "%015d" % int(value)


def check(body, content_type):
    """The request's fields and the problems found in it."""
    fields, problems = {}, []
    if not content_type.startswith("application/soap+xml"):
        problems.append("Content-Type não é SOAP 1.2")
    if ACTION not in content_type:
        problems.append("action ausente")
    if b"<!DOCTYPE" in body or b"<!ENTITY" in body:
        problems.append("DTD no pedido")
        return fields, problems
    try:
        root = ET.fromstring(body)
    except ET.ParseError:
        return fields, problems + ["XML inválido"]
    if root.tag != "{%s}Envelope" % SOAP12:
        problems.append("envelope não é SOAP 1.2")
    dist = root.find("{%s}Body/{%s}nfeDistDFeInteresse/{%s}nfeDadosMsg/{%s}distDFeInt" % (SOAP12, WSDL, WSDL, NFE))
    if dist is None:
        return fields, problems + ["distDFeInt ausente"]
    if dist.get("versao") != "1.01":
        problems.append("versao")
    for name in ("tpAmb", "cUFAutor", "CNPJ"):
        element = dist.find("{%s}%s" % (NFE, name))
        fields[name] = element.text if element is not None else None
    for key, path in (("ultNSU", "distNSU/{%s}ultNSU"), ("NSU", "consNSU/{%s}NSU"), ("chNFe", "consChNFe/{%s}chNFe")):
        element = dist.find(("{%s}" + path) % (NFE, NFE))
        if element is not None:
            fields[key] = element.text
    if fields["tpAmb"] not in ("1", "2"):
        problems.append("tpAmb")
    if not (fields["cUFAutor"] or "").isdigit() or len(fields["cUFAutor"]) != 2:
        problems.append("cUFAutor")
    if not (fields["CNPJ"] or "").isdigit() or len(fields["CNPJ"]) != 14:
        problems.append("CNPJ")
    asked = [key for key in ("ultNSU", "NSU", "chNFe") if key in fields]
    if len(asked) != 1:
        problems.append("consulta")
    elif asked[0] == "chNFe":
        if not (fields["chNFe"] or "").isdigit() or len(fields["chNFe"]) != 44:
            problems.append("chNFe")
    elif not (fields[asked[0]] or "").isdigit() or len(fields[asked[0]]) != 15:
        problems.append(asked[0])
    return fields, problems


def answer(tp_amb, c_stat, motivo, ult, maximo, documents):
    lote = ""
    if documents:
        lote = "<loteDistDFeInt>" + "".join(
            '<docZip NSU="%s" schema="%s">%s</docZip>' % (
                nsu15(d["nsu"]), d["schema"], base64.b64encode(gzip.compress(d["xml"].encode("utf-8"))).decode("ascii"))
            for d in documents) + "</loteDistDFeInt>"
    now = datetime.datetime.now().strftime("%Y-%m-%dT%H:%M:%S-03:00")
    ret = ('<retDistDFeInt xmlns="%s" versao="1.01"><tpAmb>%s</tpAmb><verAplic>stub</verAplic><cStat>%s</cStat>'
           '<xMotivo>%s</xMotivo><dhResp>%s</dhResp><ultNSU>%s</ultNSU><maxNSU>%s</maxNSU>%s</retDistDFeInt>') % (
        NFE, tp_amb or "2", c_stat, motivo, now, nsu15(ult), nsu15(maximo), lote)
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>'
            '<nfeDistDFeInteresseResponse xmlns="%s"><nfeDistDFeInteresseResult>%s</nfeDistDFeInteresseResult>'
            '</nfeDistDFeInteresseResponse></soap:Body></soap:Envelope>') % (SOAP12, WSDL, ret)


FAULT = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault>'
         '<soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang="pt">'
         'Servidor indisponível</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>') % SOAP12


class Handler(stubserver.Handler):
    server_version = "DFeStub/1.0"

    def client_subject(self):
        cert = self.connection.getpeercert() if hasattr(self.connection, "getpeercert") else None
        if not cert:
            return ""
        return ",".join("%s=%s" % pair for rdn in cert.get("subject", ()) for pair in rdn)

    def do_POST(self):
        body = self.body()
        content_type = self.headers.get("Content-Type", "")
        fields, problems = check(body, content_type)
        entry = {"path": self.path, "content_type": content_type, "client_subject": self.client_subject(),
                 "problems": problems}
        entry.update(fields)
        self.record(entry)
        control = self.control()
        mode = control.get("mode", "pages")
        tp_amb = fields.get("tpAmb")
        if mode == "drop":
            self.drop()
            return
        if mode == "fault":
            self.reply(500, FAULT)
            return
        if mode == "raw":
            self.reply(200, control.get("body", ""))
            return
        if problems:
            self.reply(200, answer(tp_amb, "215", "Rejeição: Falha no schema XML", 0, 0, []))
            return
        documents = sorted(control.get("documents", []), key=lambda d: int(d["nsu"]))
        highest = int(documents[-1]["nsu"]) if documents else 0
        if "ultNSU" not in fields:
            # One document: by its NSU, or the full invoice of the key.
            if "NSU" in fields:
                found = [d for d in documents if int(d["nsu"]) == int(fields["NSU"])]
            else:
                found = [d for d in documents if d["schema"].startswith("procNFe") and fields["chNFe"] in d["xml"]]
            if found:
                self.reply(200, answer(tp_amb, "138", "Documento localizado", 0, highest, found[:1]))
            else:
                self.reply(200, answer(tp_amb, "137", "Nenhum documento localizado", 0, highest, []))
            return
        requested = int(fields["ultNSU"])
        if mode == "refuse":
            self.reply(200, answer(tp_amb, control.get("cStat", "656"), control.get("xMotivo", "Rejeição: Consumo Indevido"),
                                   requested, requested, []))
            return
        if mode == "stuck":
            self.reply(200, answer(tp_amb, "138", "Documento(s) localizado(s)", requested, requested + 10, []))
            return
        maximo = int(control.get("maxNSU", highest))
        page = [d for d in documents if int(d["nsu"]) > requested][:int(control.get("perPage", 50))]
        if page:
            self.reply(200, answer(tp_amb, "138", "Documento(s) localizado(s)", int(page[-1]["nsu"]), maximo, page))
        else:
            self.reply(200, answer(tp_amb, "137", "Nenhum documento localizado", requested, maximo, []))

    def reply(self, code, text):
        self.send_body(code, text.encode("utf-8"), "application/soap+xml; charset=utf-8")


def main():
    parser = stubserver.arguments(__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--client-ca")
    args = parser.parse_args()
    server = stubserver.listen(args, Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    if args.client_ca:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(args.client_ca)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    stubserver.serve(server, args, "dfestub recording in %s" % args.dir)


if __name__ == "__main__":
    sys.exit(main())
