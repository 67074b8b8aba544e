# Loopback SMTP peer that refuses every recipient whose address begins with "nobody" with
# "550 5.1.1 Mailbox unavailable" and takes the others. Prints "READY <port>" once listening.
import socket
import threading

from aiosmtpd.controller import Controller


class Refuse:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("nobody"):
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        return "250 OK"


s = socket.socket()
s.bind(("127.0.0.1", 0))
port = s.getsockname()[1]
s.close()
controller = Controller(Refuse(), hostname="127.0.0.1", port=port)
controller.start()
print("READY", port, flush=True)
threading.Event().wait()
