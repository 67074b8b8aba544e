# Loopback FTP peer that fails on purpose: user "u", password "p w", rooted at the given folder.
#   [hide-dots] MODE [WORDS]
#   refuse-name WORD   refuses to store a file whose name holds WORD
#   full-after WORD    the disk fills after the first bytes of a file whose name holds WORD
#   no-rename          refuses every rename
#   refuse-rnfr WORD.. refuses to rename a file whose name holds any of the words
#   vanish WORD        removes a file whose name holds WORD once it is stored, as a cleaner does
#   hold-rnto NAME [N] never answers the first rename onto NAME (and prints HELD), so that its run
#                      can be killed there; then answers the next N connections with 421, as a
#                      server busy for a while does
#   drop-at N [B]      carries out the Nth rename command (RNFR or RNTO) of all connections, then
#                      closes the control connection without an answer, as a lost connection does;
#                      then answers the next B connections with 421
#   no-mlsd            knows no MLSD, so lists names without their kinds
#   none               fails nothing
import errno
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root = sys.argv[1]
# "hide-dots" before the mode: listings leave out names that begin with a dot, as vsftpd's do.
hide_dots = sys.argv[2] == "hide-dots"
failure = sys.argv[3 if hide_dots else 2]
words = sys.argv[4 if hide_dots else 3:]
word = words[0] if words else ""
held = False
busy = int(words[1]) if failure in ("hold-rnto", "drop-at") and len(words) > 1 else 0
renames = 0


class FillingFile:
    """Takes a few bytes, then fails as a full disk does."""

    def __init__(self, file):
        self.file = file
        self.closed = False

    def write(self, chunk):
        self.file.write(chunk[:4])
        self.file.flush()
        raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))

    def close(self):
        self.closed = True
        self.file.close()

    def __getattr__(self, name):
        return getattr(self.file, name)


class FailingFS(AbstractedFS):
    def listdir(self, path):
        names = super().listdir(path)
        return [name for name in names if not (hide_dots and name.startswith("."))]

    def open(self, filename, mode):
        file = super().open(filename, mode)
        if "w" in mode and failure == "full-after" and word in os.path.basename(filename):
            return FillingFile(file)
        return file


class FailingHandler(FTPHandler):
    def handle(self):
        global busy
        if (held or failure == "drop-at" and renames >= int(word)) and busy > 0:
            busy -= 1
            self.respond("421 Too many connections. Service temporarily unavailable.")
            self.close_when_done()
            return
        return super().handle()

    def ftp_STOR(self, file, mode="w"):
        if failure == "refuse-name" and word in os.path.basename(file):
            self.respond("553 File name not allowed.")
            return
        return super().ftp_STOR(file, mode)

    def ftp_MLSD(self, path):
        if failure == "no-mlsd":
            self.respond("500 Command \"MLSD\" not understood.")
            return
        return super().ftp_MLSD(path)

    def on_file_received(self, file):
        if failure == "vanish" and word in os.path.basename(file):
            os.remove(file)

    def dropped(self, command, path):
        global renames
        renames += 1
        if failure != "drop-at" or renames != int(word):
            return False
        self.respond = lambda *args, **kwargs: None
        command(path)
        self.close()
        return True

    def ftp_RNTO(self, path):
        global held
        if self.dropped(super().ftp_RNTO, path):
            return
        if failure == "hold-rnto" and os.path.basename(path) == word and not held:
            held = True
            print("HELD", flush=True)
            return
        return super().ftp_RNTO(path)

    def ftp_RNFR(self, path):
        if self.dropped(super().ftp_RNFR, path):
            return
        refused = failure == "refuse-rnfr" and any(w in os.path.basename(path) for w in words)
        if failure == "no-rename" or refused:
            self.respond("550 Renaming is not allowed.")
            return
        return super().ftp_RNFR(path)


authorizer = DummyAuthorizer()
authorizer.add_user("u", "p w", root, perm="elradfmwMT")
FailingHandler.authorizer = authorizer
FailingHandler.abstracted_fs = FailingFS
FailingHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), FailingHandler)
print("READY", server.address[1], flush=True)
server.serve_forever()
