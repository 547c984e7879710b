"""What the REST Dataware stand-ins share: reading a server-event request the way a
REST Dataware 1.4.3 server does (a multipart form of control fields and "jmDataware"
parameter objects, Basic authentication), and writing its {"PARAMS":[...],
"RESULT":[...]} answer. Strict where the real server is picky (part headers, the exact
text of a parameter object, key order), so a client that passes here sends what the real
server reads."""

import base64
import json
import os
import re

import stubserver  # tools/stubserver.py, beside this module

TRIGGER = '{"objecttype":"toparam", "direction":"'
OK_MARKER = '{"MESSAGE":"OK",  "RESULT":"OK"}'
CONTROL_NAMES = ["dwwelcomemessage", "dwaccesstag", "dwusecript", "datacompression", "dwencodestrings",
                 "dwassyncexec", "binaryrequest", "dwconnectiondefs", "dwservereventname"]
UNAUTHORIZED = b"HTTP/1.1 401 Unauthorized"


class BadRequest(Exception):
    pass


def rdw_escape(text):
    """The server's escaping of an error text carried in the reason phrase."""
    out = []
    for ch in text:
        if ch.isascii() and (ch.isalnum() or ch in " *@._-$!'()/"):
            out.append(ch)
        elif ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        else:
            data = ch.encode("utf-16-be")
            for i in range(0, len(data), 2):
                out.append("\\u%02X%02X" % (data[i], data[i + 1]))
    return "".join(out)


def authorized(headers, user, password):
    """Whether the request carries exactly this Basic login."""
    wanted = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
    return headers.get("Authorization", "") == wanted


def parse_multipart(body, boundary):
    delimiter = b"--" + boundary
    if not body.startswith(delimiter):
        raise BadRequest("body does not start with the boundary")
    fields = []
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break
        if not chunk.startswith(b"\r\n") or not chunk.endswith(b"\r\n"):
            raise BadRequest("part not framed by CRLF")
        head, sep, value = chunk[2:-2].partition(b"\r\n\r\n")
        if not sep:
            raise BadRequest("part without header end")
        headers = head.decode("utf-8").split("\r\n")
        disposition = [h for h in headers if h.lower().startswith("content-disposition:")]
        ctype = [h for h in headers if h.lower().startswith("content-type:")]
        cte = [h for h in headers if h.lower().startswith("content-transfer-encoding:")]
        if len(disposition) != 1 or '; name="' not in disposition[0] or "filename" in disposition[0]:
            raise BadRequest("bad Content-Disposition: %r" % headers)
        if len(ctype) != 1 or not ctype[0].split(":", 1)[1].strip().lower().startswith("text/"):
            raise BadRequest("part without a text Content-Type: %r" % headers)
        if len(cte) != 1 or cte[0].split(":", 1)[1].strip().lower() not in ("8bit", "binary"):
            raise BadRequest("part without Content-Transfer-Encoding 8bit: %r" % headers)
        name = disposition[0].split('; name="', 1)[1].split('"', 1)[0]
        if b"\r" in value or b"\n" in value:
            raise BadRequest("line break inside the value of " + name)
        fields.append((name, value.decode("utf-8")))
    else:
        raise BadRequest("no closing boundary")
    return fields


def parse_param(name, text):
    """(direction, encoded, value type, raw value) of one parameter object."""
    if not text.lower().startswith(TRIGGER):
        raise BadRequest("parameter %s is not a parameter object: %s" % (name, text[:80]))
    if '"ValueType":"' not in text or not text.endswith("}"):
        raise BadRequest("parameter %s: no ValueType or trailing text" % name)
    obj = json.loads(text)
    keys = list(obj.keys())
    if keys[:4] != ["ObjectType", "Direction", "Encoded", "ValueType"] or len(keys) != 5:
        raise BadRequest("parameter %s: keys %r" % (name, keys))
    if keys[4] != name.upper() or name != name.upper():
        raise BadRequest("parameter %s: name key %s" % (name, keys[4]))
    expected_spacing = '{"ObjectType":"%s", "Direction":"%s", "Encoded":"%s", "ValueType":"%s", "%s":' % (
        obj["ObjectType"], obj["Direction"], obj["Encoded"], obj["ValueType"], keys[4])
    if not text.startswith(expected_spacing):
        raise BadRequest("parameter %s: spacing differs from the framework's" % name)
    if obj["Encoded"] not in ("true", "false"):
        raise BadRequest("parameter %s: Encoded must be a quoted Boolean" % name)
    return obj["Direction"], obj["Encoded"] == "true", obj["ValueType"], obj[keys[4]]


def read_event(headers, body):
    """The request's event group (decoded) and its parameters by upper-case name, each
    as parse_param gives it. Raises BadRequest for anything the real server would not
    read this way."""
    ctype = headers.get("Content-Type", "")
    match = re.search(r"boundary=([^;]+)", ctype)
    if not ctype.lower().startswith("multipart/form-data") or not match:
        raise BadRequest("not a multipart form")
    fields = parse_multipart(body, match.group(1).strip().encode())
    control, params = {}, {}
    for name, value in fields:
        kind = next((c for c in CONTROL_NAMES if c in name.lower()), None)
        if kind:
            control[kind] = value
        else:
            params[name.upper()] = parse_param(name, value)
    if control.get("datacompression", "").lower() != "false":
        raise BadRequest("datacompression must be false")
    if control.get("binaryrequest", "false").lower() != "false":
        raise BadRequest("binaryrequest must be false")
    group = control.get("dwservereventname")
    if group is None:
        raise BadRequest("no dwservereventname")
    obj = json.loads(group)
    return base64.b64decode(list(obj.values())[4]).decode(), params


def decode_value(name, encoded, vtype, raw):
    """An input's value: text for strings, bytes for blobs, the whole number for integers
    and the number's text for date-times."""
    if vtype in ("ovString", "ovBlob"):
        if not encoded:
            raise BadRequest("parameter %s must be encoded" % name)
        if raw is None:
            raise BadRequest("parameter %s has no value" % name)
        data = base64.b64decode(raw, validate=True)
        return data if vtype == "ovBlob" else data.decode("utf-8")
    if vtype == "ovDateTime":
        if encoded or not isinstance(raw, str) or not re.fullmatch(r"-?\d+", raw):
            raise BadRequest("%s must be a quoted whole number" % name)
        return raw
    if encoded or not isinstance(raw, int) or isinstance(raw, bool):
        raise BadRequest("parameter %s must be a bare integer" % name)
    return raw


def out_param(name, vtype, value, direction="odOUT"):
    """One parameter object of the answer: strings and blobs (bytes) Base64, Booleans bare."""
    if vtype == "ovBoolean":
        encoded, text = "false", "true" if value else "false"
    else:
        data = value if isinstance(value, bytes) else value.encode("utf-8")
        encoded, text = "true", '"%s"' % base64.b64encode(data).decode()
    return '{"ObjectType":"toParam", "Direction":"%s", "Encoded":"%s", "ValueType":"%s", "%s":%s}' % (
        direction, encoded, vtype, name, text)


def envelope(params):
    """The answer's body for these parameter objects, with the OK marker."""
    return ('{"PARAMS":[%s], "RESULT":[%s]}' % (", ".join(params) if params else "null", OK_MARKER)).encode()


class ControlFile:
    """<dir>/control.json, read at each request; a "times" count in it is taken down by
    each use, and at 0 the control no longer applies."""

    def __init__(self, folder, lock):
        self.path = os.path.join(folder, "control.json")
        self.lock = lock

    def take(self, applies=lambda ctl: True):
        with self.lock:
            try:
                with open(self.path) as f:
                    ctl = json.load(f)
            except (OSError, ValueError):
                return None
            if not applies(ctl):
                return None
            if "times" in ctl:
                if ctl["times"] <= 0:
                    return None
                ctl["times"] -= 1
                with open(self.path + ".tmp", "w") as f:
                    json.dump(ctl, f)
                os.replace(self.path + ".tmp", self.path)
            return ctl


class EventHandler(stubserver.Handler):
    """The HTTP side both stand-ins share: answers with the server's headers and POST as
    the only method."""

    def reply(self, code, body=b"", reason=None, headers=()):
        self.send_response(code, reason)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Encoding", "utf-8")
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.reply(405, b"Request rejected. Acceptable HTTP methods: POST")


def main(handler, description, banner):
    """Serves the stand-in: the stub server's arguments plus the Basic login it accepts
    (the maker's user by default); banner gets the store folder."""
    parser = stubserver.arguments(description)
    parser.add_argument("--user", default="Tirsel")
    parser.add_argument("--password", default="Quavix4816")
    args = parser.parse_args()
    server = stubserver.listen(args, handler)
    server.user, server.password = args.user, args.password
    stubserver.serve(server, args, banner % args.dir)
