#!/usr/bin/python3
"""An HTTP/2 Tavo service over TLS on 127.0.0.1 that misbehaves, as asked, at one unfollow.

It lists one group ("测试组", id 7) of ACCOUNTS accounts, answers the account information with an
avatar address that holds no picture, serves the group's pages of 50, and unfollows. At the
unfollow numbered AT (0-based) it sends one of HTTP/2's own signals instead of a plain answer.

    h2_fault_server.py CERT KEY ACCOUNTS SIGNAL AT LOG

Appends one JSON line per event to LOG: {"listening": port} once it accepts connections,
{"connection": n} for each connection, {"unfollow": fid, "applied": bool, "connection": n} for each
unfollow read, and {"goaway": n} once a GOAWAY has gone out on connection n. Runs until it is ended.
"""

import json
import socket
import ssl
import sys
import threading
import urllib.parse

try:
    import h2.config
    import h2.connection
    import h2.errors
    import h2.events
    import h2.exceptions
except ImportError:
    sys.exit("python3-h2 is missing: install Debian's python3-h2 (it serves /usr/bin/python3)")

FIRST_MID = 5001
PAGE_SIZE = 50
JSON_TYPE = "application/json; charset=utf-8"

# What the unfollow numbered AT gets:
SIGNALS = {
    "none",                 # a plain answer, as every other one
    "refused-stream",       # RST_STREAM REFUSED_STREAM: not processed
    "goaway-below",         # GOAWAY whose last stream id is below the request's: not processed
    "reset-after",          # processed, then RST_STREAM INTERNAL_ERROR instead of a reply
    "drop-mid-stream",      # processed, the reply's headers and half its body, then the close
    "goaway-no-reply",      # processed, GOAWAY naming the request's own id, no reply, the close
    "stall",                # processed, and never answered
    "goaway-graceful",      # processed and answered, a GOAWAY naming it with the reply: no more
}


class Service:
    def __init__(self, accounts, signal, at, log_path):
        self.accounts = accounts
        self.signal = signal
        self.at = at
        self.lock = threading.Lock()
        self.unfollows = 0
        self.applied = set()
        self.connections = 0
        self.log = open(log_path, "a", encoding="utf-8")

    def note(self, event):
        with self.lock:
            self.log.write(json.dumps(event, ensure_ascii=False) + "\n")
            self.log.flush()

    def new_connection(self):
        """The new connection's number, counted from 1."""
        with self.lock:
            self.connections += 1
            number = self.connections
        self.note({"connection": number})
        return number

    def unfollow(self, fid, connection):
        """The signal this unfollow gets; applies it unless the signal says it is not processed."""
        with self.lock:
            signal = self.signal if self.unfollows == self.at else "none"
            self.unfollows += 1
            applies = signal not in ("refused-stream", "goaway-below")
            if applies:
                self.applied.add(fid)
        self.note({"unfollow": fid, "applied": applies, "connection": connection})
        return signal

    def page(self, number):
        with self.lock:
            following = [a for a in range(self.accounts) if str(FIRST_MID + a) not in self.applied]
        first = max(number - 1, 0) * PAGE_SIZE
        records = [{"mid": FIRST_MID + a, "uname": "账号%d" % (a + 1)} for a in following[first:first + PAGE_SIZE]]
        return {"code": 0, "message": "0", "ttl": 1, "data": records}


def json_body(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


class Connection:
    def __init__(self, service, number, sock, base_url):
        self.service = service
        self.number = number
        self.sock = sock
        self.base_url = base_url
        config = h2.config.H2Configuration(client_side=False, header_encoding="utf-8")
        self.h2 = h2.connection.H2Connection(config=config)
        self.requests = {}

    def flush(self):
        data = self.h2.data_to_send()
        if data:
            self.sock.sendall(data)

    def serve(self):
        self.h2.initiate_connection()
        self.flush()
        while True:
            data = self.sock.recv(65536)
            if not data:
                return
            try:
                events = self.h2.receive_data(data)
            except h2.exceptions.ProtocolError:
                return
            for event in events:
                if isinstance(event, h2.events.RequestReceived):
                    self.requests[event.stream_id] = (dict(event.headers), bytearray())
                elif isinstance(event, h2.events.DataReceived):
                    self.requests[event.stream_id][1].extend(event.data)
                    self.h2.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
                elif isinstance(event, h2.events.StreamEnded):
                    headers, body = self.requests.pop(event.stream_id)
                    if not self.answer(event.stream_id, headers, bytes(body)):
                        return
                elif isinstance(event, h2.events.ConnectionTerminated):
                    self.flush()
                    return
            self.flush()

    def reply(self, stream_id, status, body):
        self.h2.send_headers(stream_id, [(":status", str(status)), ("content-type", JSON_TYPE),
                                         ("content-length", str(len(body)))])
        self.h2.send_data(stream_id, body, end_stream=True)

    def answer(self, stream_id, headers, body):
        """Answers one request; False when the connection is to close."""
        path, _, query = headers.get(":path", "").partition("?")
        method = headers.get(":method", "")
        if path == "/x/relation/modify" and method == "POST":
            return self.answer_unfollow(stream_id, body)
        if path == "/x/relation/tags":
            groups = {"code": 0, "message": "0", "ttl": 1,
                      "data": [{"tagid": 7, "name": "测试组", "count": self.service.accounts}]}
            self.reply(stream_id, 200, b"__jp2(" + json_body(groups) + b")")
        elif path == "/x/space/myinfo":
            # On the host the client asked for (localhost under Wine, whose Schannel matches names only).
            origin = "https://" + headers[":authority"] if ":authority" in headers else self.base_url
            info = {"code": 0, "data": {"mid": 42, "face": origin + "/face/none.jpg", "name": "测试用户"}}
            self.reply(stream_id, 200, b"__jp0(" + json_body(info) + b")")
        elif path == "/x/relation/tag":
            number = int(urllib.parse.parse_qs(query).get("pn", ["1"])[0])
            self.reply(stream_id, 200, json_body(self.service.page(number)))
        else:
            self.reply(stream_id, 404, b"{}")
        return True

    def answer_unfollow(self, stream_id, body):
        fid = urllib.parse.parse_qs(body.decode("ascii", "replace")).get("fid", [""])[0]
        signal = self.service.unfollow(fid, self.number)
        accepted = json_body({"code": 0, "message": "0", "ttl": 1})
        if signal == "none":
            self.reply(stream_id, 200, accepted)
        elif signal == "refused-stream":
            self.h2.reset_stream(stream_id, h2.errors.ErrorCodes.REFUSED_STREAM)
        elif signal == "goaway-below":
            self.h2.close_connection(h2.errors.ErrorCodes.NO_ERROR, last_stream_id=max(stream_id - 2, 0))
            self.flush()
            return False
        elif signal == "reset-after":
            self.h2.reset_stream(stream_id, h2.errors.ErrorCodes.INTERNAL_ERROR)
        elif signal == "drop-mid-stream":
            self.h2.send_headers(stream_id, [(":status", "200"), ("content-type", JSON_TYPE),
                                             ("content-length", str(len(accepted)))])
            self.h2.send_data(stream_id, accepted[:len(accepted) // 2])
            self.flush()
            return False
        elif signal == "goaway-no-reply":
            self.h2.close_connection(h2.errors.ErrorCodes.NO_ERROR, last_stream_id=stream_id)
            self.flush()
            return False
        elif signal == "stall":
            pass
        elif signal == "goaway-graceful":
            # As a front does at its cap: the GOAWAY leaves with the last reply it gives there.
            self.reply(stream_id, 200, accepted)
            self.h2.close_connection(h2.errors.ErrorCodes.NO_ERROR, last_stream_id=stream_id)
            self.flush()
            self.service.note({"goaway": self.number})
        return True


def serve_connection(service, raw, context, base_url):
    try:
        with context.wrap_socket(raw, server_side=True) as sock:
            Connection(service, service.new_connection(), sock, base_url).serve()
    except (ssl.SSLError, OSError):
        pass


def main():
    if len(sys.argv) != 7 or sys.argv[4] not in SIGNALS:
        sys.exit(__doc__)
    cert, key, accounts, signal, at, log_path = sys.argv[1:]
    service = Service(int(accounts), signal, int(at), log_path)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(["h2"])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    base_url = "https://127.0.0.1:%d" % port
    service.note({"listening": port})
    while True:
        raw, _ = listener.accept()
        threading.Thread(target=serve_connection, args=(service, raw, context, base_url), daemon=True).start()


if __name__ == "__main__":
    main()
