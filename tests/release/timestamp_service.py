#!/usr/bin/env python3
"""A time-stamping service on 127.0.0.1 that answers its first ANSWERS requests only, for the release test.

Usage: timestamp_service.py CERT KEY PORT-FILE ANSWERS. Answers an Authenticode time-stamp request (base64 DER:
a countersignature type, then content info whose data is the signature to stamp) with that data signed by CERT
and KEY (base64 DER PKCS#7, made by openssl cms); every later request gets 503. Writes its port into PORT-FILE
once it listens.
"""
import base64
import http.server
import subprocess
import sys
import tempfile


def tlv(der, at):
    """Tag, start of the value and end of the element at offset at."""
    tag, length, at = der[at], der[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7F
        length, at = int.from_bytes(der[at:at + count], "big"), at + count
    return tag, at, at + length


def last_octets(der, start, end):
    """The last OCTET STRING between start and end, at any depth: the data a request asks to stamp."""
    found = None
    while start < end:
        tag, value, stop = tlv(der, start)
        if tag == 0x04:
            found = der[value:stop]
        elif tag & 0x20:  # constructed: look inside
            inner = last_octets(der, value, stop)
            found = inner if inner is not None else found
        start = stop
    return found


class Service(http.server.BaseHTTPRequestHandler):
    answered = 0

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if Service.answered >= int(sys.argv[4]):
            self.send_response(503)
            self.end_headers()
            return
        Service.answered += 1
        request = base64.b64decode(b"".join(body.split()))
        data = last_octets(request, 0, len(request))
        with tempfile.NamedTemporaryFile() as content:
            content.write(data)
            content.flush()
            signed = subprocess.run(
                ["openssl", "cms", "-sign", "-binary", "-nodetach", "-nosmimecap", "-md", "sha256", "-outform", "DER",
                 "-signer", sys.argv[1], "-inkey", sys.argv[2], "-in", content.name],
                check=True, capture_output=True).stdout
        answer = base64.b64encode(signed)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Service)
with open(sys.argv[3], "w") as port_file:
    port_file.write(str(server.server_address[1]))
server.serve_forever()
