#!/usr/bin/python3
"""A stand-in of the cloud backup server for tests and the demo.

It answers the server event EnviaBackupNuvemParticionado of the event group
TDataServerMethods.EventosBackup the way a REST Dataware 1.4.3 server does: a multipart
form of control fields and "jmDataware" parameter objects, Basic authentication, and the
{"PARAMS":[...], "RESULT":[...]} envelope. It is strict where the real server is picky
(part headers, the exact text of a parameter object, key order), so a client that passes
here sends what the real server reads.

Each accepted part is stored as <dir>/<CNPJ>/<chain>/<Nome>; once part 0 and the parts 1
to Total of a chain are all there, the chain is joined with 7-Zip and its DADOS.FBK
written beside them, after the answer to the request that completed it. Every request is appended to <dir>/requests.jsonl.

How to fail is read from <dir>/control.json at each request, e.g.
{"mode": "result-false", "times": 1, "part": 2}: mode is one of "result-false" (200 with
Result false and a message), "error500" (500 with the message in the body),
"reason500" (500 with an empty body and the escaped message in the reason phrase),
"drop" (the connection is closed unanswered), "silent" (the body is read, no answer is
ever sent), "cut-answer" (the answer stops after its headers and a few bytes), and the
answers of a hostile peer: "trickle" (a 200 whose body comes a byte every half second),
"huge" (a 200 of 3 GiB), "deep" (a 200 whose out-parameter is nested 200,000 levels
deep); times
counts down the failures (absent: always); part restricts them to that part number. Two
modes act while the body comes in, before its part number is known, so part does not
apply to them: "slow" reads the body at "rate" bytes a second (default 1000000) and then
answers as usual, "stall" reads the first MiB and then no more.
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import rdwserver  # noqa: E402  (tools/rdwserver.py, the event server's reading and answers)

GROUP = "TDataServerMethods.EventosBackup"
EVENT = "EnviaBackupNuvemParticionado"
INPUTS = ["CNPJ", "REGISTRO", "PARTE", "TOTAL", "NOME", "ARQUIVO", "IDCBACKUP", "BKPID",
          "BKPDATAHORA", "BKPARQUIVO", "BKPEMAIL", "BKPEXTERNO"]
TYPES = {"CNPJ": "ovString", "REGISTRO": "ovString", "PARTE": "ovInteger", "TOTAL": "ovInteger",
         "NOME": "ovString", "ARQUIVO": "ovBlob", "IDCBACKUP": "ovInteger", "BKPID": "ovInteger",
         "BKPDATAHORA": "ovDateTime", "BKPARQUIVO": "ovString", "BKPEMAIL": "ovString",
         "BKPEXTERNO": "ovString", "MENSAGEM": "ovString", "RESULT": "ovBoolean"}

BODY_MODES = ("slow", "stall")
# How long a peer that went quiet keeps the connection: longer than any client waits.
QUIET_SECONDS = 120



def trickle(handler):
    handler.send_response(200)
    handler.send_header("Content-Length", "1000000")
    handler.end_headers()
    try:
        for _ in range(QUIET_SECONDS * 2):
            handler.wfile.write(b" ")
            handler.wfile.flush()
            time.sleep(0.5)
    except OSError:
        pass
    handler.close_connection = True


def huge(handler):
    handler.send_response(200)
    handler.send_header("Content-Length", str(3 << 30))
    handler.end_headers()
    chunk = b" " * (1 << 20)
    try:
        for _ in range(3 << 10):
            handler.wfile.write(chunk)
    except OSError:
        pass
    handler.close_connection = True


def deep(handler):
    levels = 200000
    handler.reply(200, b'{"PARAMS":[{"ObjectType":"toParam", "Direction":"odOUT", "Encoded":"false", '
                  b'"ValueType":"ovString", "MENSAGEM":' + b"[" * levels + b"]" * levels +
                  b'}], "RESULT":[{"MESSAGE":"OK",  "RESULT":"OK"}]}')


ANSWER_ABUSES = {"trickle": trickle, "huge": huge, "deep": deep}

LOCK = threading.Lock()
JOIN_LOCK = threading.Lock()


class Handler(rdwserver.EventHandler):
    server_version = "CloudStub/1.0"

    def control(self, part):
        """The failure for this request, counted down: with part None, one of the modes
        that act on the body; otherwise one of the others, for that part."""
        def applies(ctl):
            if (ctl.get("mode") in BODY_MODES) != (part is None):
                return False
            return part is None or "part" not in ctl or ctl["part"] == part
        return rdwserver.ControlFile(self.server.store, LOCK).take(applies)

    def do_POST(self):
        length = self.headers.get("Content-Length")
        if length is None or self.headers.get("Transfer-Encoding"):
            self.record({"error": "no Content-Length"})
            self.reply(411, b"Content-Length required")
            return
        body = self.read_body(int(length))
        if body is None:
            return
        entry = {"path": self.path, "expect": self.headers.get("Expect"),
                 "authorization": self.headers.get("Authorization")}
        if not rdwserver.authorized(self.headers, self.server.user, self.server.password):
            entry["status"] = 401
            self.record(entry)
            self.reply(401, rdwserver.UNAUTHORIZED,
                       headers=[("WWW-Authenticate", 'Basic realm="REST Dataware"')])
            return
        if self.path.strip("/").lower() != EVENT.lower():
            entry["status"] = 404
            self.record(entry)
            self.reply(404, b"Event not found...")
            return
        try:
            params = self.read_event(body)
        except rdwserver.BadRequest as e:
            entry.update(status=400, error=str(e))
            self.record(entry)
            self.reply(400, str(e).encode())
            return
        part = params["PARTE"]
        blob = params.pop("ARQUIVO")
        entry.update(params={k: v for k, v in params.items()}, size=len(blob),
                     sha256=hashlib.sha256(blob).hexdigest())
        mode = (self.control(part) or {}).get("mode")
        entry["mode"] = mode
        message = "Falha ao gravar a parte %d: disco cheio" % part
        if mode == "drop":
            self.record(entry)
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if mode == "silent":
            self.record(entry)
            time.sleep(QUIET_SECONDS)
            self.close_connection = True
            return
        if mode == "cut-answer":
            self.record(entry)
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b'{"PARAMS":[')
            self.wfile.flush()
            time.sleep(QUIET_SECONDS)
            self.close_connection = True
            return
        if mode in ANSWER_ABUSES:
            self.record(entry)
            ANSWER_ABUSES[mode](self)
            return
        if mode == "error500":
            self.record(entry)
            self.reply(500, message.encode())
            return
        if mode == "reason500":
            self.record(entry)
            self.reply(500, b"", reason=rdwserver.rdw_escape(message))
            return
        accepted = mode != "result-false"
        if accepted:
            self.store(params, blob)
            message = "Parte %d recebida com sucesso" % part
        self.record(entry)
        self.reply(200, rdwserver.envelope([rdwserver.out_param("MENSAGEM", "ovString", message),
                                            rdwserver.out_param("RESULT", "ovBoolean", accepted)]))

    def read_body(self, length):
        """The request body, read as the body modes say; None when it is never read whole."""
        ctl = self.control(None) or {}
        mode = ctl.get("mode")
        if mode == "stall":
            self.rfile.read(min(length, 1 << 20))
            self.record({"path": self.path, "mode": mode})
            time.sleep(QUIET_SECONDS)
            self.close_connection = True
            return None
        if mode != "slow":
            return self.rfile.read(length)
        rate = ctl.get("rate", 1000000)
        start = time.monotonic()
        chunks, got = [], 0
        while got < length:
            chunk = self.rfile.read(min(length - got, 16384))
            if not chunk:
                break
            chunks.append(chunk)
            got += len(chunk)
            time.sleep(max(0.0, start + got / rate - time.monotonic()))
        return b"".join(chunks)

    def read_event(self, body):
        group, params = rdwserver.read_event(self.headers, body)
        if group != GROUP:
            raise rdwserver.BadRequest("wrong event group")
        values = {}
        for name in INPUTS:
            if name not in params:
                raise rdwserver.BadRequest("missing parameter " + name)
            direction, encoded, vtype, raw = params[name]
            if direction != "odIN" or vtype != TYPES[name]:
                raise rdwserver.BadRequest("parameter %s: %s %s" % (name, direction, vtype))
            values[name] = rdwserver.decode_value(name, encoded, vtype, raw)
        for name in ("MENSAGEM", "RESULT"):
            if name in params and (params[name][0] != "odOUT" or params[name][3] is not None):
                raise rdwserver.BadRequest("output %s must be odOUT and null" % name)
        return values

    def store(self, params, blob):
        name = os.path.basename(params["NOME"])
        chain = re.sub(r"P\.z(ip|\d+)$", "", name)
        folder = os.path.join(self.server.store, re.sub(r"\D", "", params["CNPJ"]) or "sem-cnpj", chain)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(blob)
        if params["PARTE"] == 0:
            with open(os.path.join(folder, "total"), "w") as f:
                f.write(str(params["TOTAL"]))
        # Joining a large chain takes longer than the client waits for its answer, so it
        # runs after the answer, one chain at a time.
        threading.Thread(target=self.join, args=(folder, chain), daemon=True).start()

    def join(self, folder, chain):
        with JOIN_LOCK:
            try:
                self.reassemble(folder, chain)
            except (OSError, KeyError, zipfile.BadZipFile, subprocess.CalledProcessError) as e:
                # Parts that do not join into a dump are kept as they came.
                print("cloudstub: chain %s not joined: %s" % (chain, e), file=sys.stderr, flush=True)

    def reassemble(self, folder, chain):
        try:
            with open(os.path.join(folder, "total")) as f:
                total = int(f.read())
        except OSError:
            return
        last = os.path.join(folder, chain + "P.zip")
        if not os.path.exists(last):
            return
        for n in range(1, total + 1):
            if not os.path.exists(os.path.join(folder, "%sP.z%02d" % (chain, n))):
                return
        # 7-Zip reads a split set from its last volume; Info-ZIP's "zip -s 0" is not used
        # because it does not join these volumes cleanly.
        joined = os.path.join(folder, "inteiro")
        shutil.rmtree(joined, ignore_errors=True)
        subprocess.run(["7z", "x", "-y", "-o" + joined, last], check=True, capture_output=True)
        names = os.listdir(joined)
        if "DADOS.FBK" in names:
            os.replace(os.path.join(joined, "DADOS.FBK"), os.path.join(folder, "DADOS.FBK"))
            return
        if len(names) != 1 or not names[0].lower().endswith(".zip"):
            raise KeyError("no DADOS.FBK in the chain")
        # The volumes hold the packed dump as one inner archive.
        whole = os.path.join(joined, names[0])
        with zipfile.ZipFile(whole) as z:
            with z.open("DADOS.FBK") as src, open(os.path.join(folder, "DADOS.FBK.partial"), "wb") as dst:
                while True:
                    block = src.read(1 << 20)
                    if not block:
                        break
                    dst.write(block)
        os.replace(os.path.join(folder, "DADOS.FBK.partial"), os.path.join(folder, "DADOS.FBK"))



if __name__ == "__main__":
    sys.exit(rdwserver.main(Handler, __doc__.splitlines()[0], "cloudstub storing in %s"))
