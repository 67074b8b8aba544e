# Loopback SMTP peer for tests: AUTH with user "u" and password "p"; with a certificate and
# key, STARTTLS is required (or implicit TLS when a fourth argument "smtps" is given). Prints "READY <port>" once listening; one file per message.
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Store:
    def __init__(self, outdir):
        self.outdir, self.n = outdir, 0

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        login = session.auth_data.login.decode() if session.auth_data else ""
        with open(os.path.join(self.outdir, "mail%d.eml" % self.n), "wb") as f:
            f.write(("X-From: %s\nX-To: %s\nX-Auth: %s\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos), login)).encode())
            f.write(envelope.original_content)
        return "250 OK"


def auth(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == b"u" and auth_data.password == b"p"
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


outdir = sys.argv[1]
ctx = None
if len(sys.argv) > 3:
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
port = free_port()
tls = {}
if ctx is not None:
    tls = {"ssl_context": ctx} if sys.argv[4:] == ["smtps"] else {"tls_context": ctx, "require_starttls": True}
controller = Controller(Store(outdir), hostname="127.0.0.1", port=port, authenticator=auth,
                        auth_require_tls=False, auth_required=True, **tls)
controller.start()
print("READY", port, flush=True)
threading.Event().wait()
