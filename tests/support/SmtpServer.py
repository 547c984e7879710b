"""Local SMTP server for the tests: plain, STARTTLS and implicit TLS listeners on
127.0.0.1. Every accepted message is written to <spool>/<n>/ as envelope.json (sender,
recipients, decoded headers) and the decoded attachments under their file names.
Prints "READY <plain> <starttls> <tls>" once all listeners accept connections."""
import json
import os
import random
import socket
import ssl
import sys
import threading
from email import policy
from email.parser import BytesParser

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

spool, cert, key, user, password = sys.argv[1:6]
counter = [0]
lock = threading.Lock()


def free_port():
    # Below 32768: the shop's account stores its port in a SMALLINT column.
    while True:
        port = random.randrange(20000, 32000)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
        return port


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and \
        auth_data.login.decode() == user and auth_data.password.decode() == password
    # handled=False: a refused login is answered with 535 at once, as real servers do;
    # the default leaves the client waiting for a reply that never comes.
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        with lock:
            counter[0] += 1
            folder = os.path.join(spool, str(counter[0]))
        os.makedirs(folder + ".part")
        msg = BytesParser(policy=policy.default).parsebytes(envelope.original_content)
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(msg.get("From", "")),
            "to": str(msg.get("To", "")),
            "cc": str(msg.get("Cc", "")),
            "subject": str(msg.get("Subject", "")),
            "read_confirm": str(msg.get("Disposition-Notification-To", "")),
            "header_names": list(msg.keys()),
            "body": "",
            "body_type": "",
            "attachments": [],
        }
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                name = part.get_filename()
                info["attachments"].append(name)
                with open(os.path.join(folder + ".part", "att-%d" % len(info["attachments"])), "wb") as f:
                    f.write(part.get_payload(decode=True))
            elif not info["body_type"]:
                info["body_type"] = part.get_content_type()
                info["body"] = part.get_content()
        with open(os.path.join(folder + ".part", "envelope.json"), "w", encoding="utf-8") as f:
            json.dump(info, f, ensure_ascii=False)
        # One plain file per field, so the C++ side needs no JSON reader.
        for name, value in info.items():
            if isinstance(value, list):
                value = "\n".join(value)
            with open(os.path.join(folder + ".part", name + ".txt"), "w", encoding="utf-8") as f:
                f.write(value)
        os.rename(folder + ".part", folder)
        return "250 OK"


def context():
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    return ctx


common = dict(hostname="127.0.0.1", authenticator=authenticator,
              data_size_limit=None, auth_exclude_mechanism=["CRAM-MD5"])
plain = Controller(Handler(), port=free_port(), auth_require_tls=False, **common)
starttls = Controller(Handler(), port=free_port(), tls_context=context(),
                      require_starttls=True, **common)
implicit = Controller(Handler(), port=free_port(), ssl_context=context(), **common)
for c in (plain, starttls):
    c.start()
implicit.start()
print("READY %d %d %d" % (plain.port, starttls.port, implicit.port), flush=True)
sys.stdin.read()
for c in (plain, starttls, implicit):
    c.stop()
