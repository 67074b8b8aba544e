# Loopback FTP peer that fails on purpose: user "u", password "p w", rooted at the given folder.
#   [FLAGS] MODE [WORDS]
# where FLAGS, any of them before the mode, make the server odd in every mode:
#   hide-dots          listings leave out names that begin with a dot, as vsftpd's do
#   no-size            knows no SIZE ("500 not understood")
#   size-lies          SIZE gives a size for a name that holds no file
#   folder-size        SIZE gives a size for a folder
#   fake-dele          answers DELE "250" without removing anything
#   case-insensitive   finds a name as a Windows server does, without regard to case, and keeps
#                      the stored spelling of a file it overwrites
# and MODE is one of
#   refuse-name WORD   refuses to store a file whose name holds WORD
#   drop-stor WORD     makes a file whose name holds WORD empty, then closes the connection
#                      without an answer, as one lost at the start of an upload does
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
#   drop-after N [lie-size]
#                      carries out the Nth file command (SIZE, RNFR, RNTO or DELE) of all
#                      connections, then closes the control connection without an answer (and
#                      prints DROPPED); with lie-size, the next connection is told by SIZE that
#                      temporaries ("*.new") are not there
#   no-mlsd            knows no MLSD, so lists names without their kinds
#   stall-list         opens every listing's transfer and never sends a byte of it
#   flood-list         sends listings that never end
#   folder-as-file     lists folders as files (MLSD "type=file")
#   fake-rename [WORD] answers RNTO "250" without renaming: every rename, or with WORD the
#                      renames of an uploaded temporary ("*.new") onto a name holding WORD
#   refuse-rnto        accepts every RNFR and refuses every RNTO
#   drip-rnto NAME     answers the first rename onto NAME with "250-" lines, one every half
#                      second, never ending them (and prints HELD)
#   perm PERMS         the user has pyftpdlib's permissions PERMS (e.g. "elrw": upload and
#                      overwrite, but neither rename nor delete)
#   none               fails nothing
import errno
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root = sys.argv[1]
FLAGS = ("hide-dots", "no-size", "size-lies", "folder-size", "fake-dele", "case-insensitive")
flags = set()
first = 2
while sys.argv[first] in FLAGS:
    flags.add(sys.argv[first])
    first += 1
hide_dots = "hide-dots" in flags
failure = sys.argv[first]
words = sys.argv[first + 1:]
word = words[0] if words else ""
held = False
busy = int(words[1]) if failure in ("hold-rnto", "drop-at") and len(words) > 1 else 0
renames = 0
file_commands = 0
connections = 0
# The connection told lies by SIZE (lie-size), once one was dropped.
lying_connection = -1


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


class Flood:
    """A listing that never ends."""

    def more(self):
        return b"type=file;size=1; flood.htm\r\n" * 4096


class FailingFS(AbstractedFS):
    def ftp2fs(self, ftppath):
        path = super().ftp2fs(ftppath)
        if "case-insensitive" not in flags or os.path.lexists(path):
            return path
        folder, name = os.path.split(path)
        twins = [n for n in os.listdir(folder) if n.casefold() == name.casefold()] if os.path.isdir(folder) else []
        return os.path.join(folder, twins[0]) if twins else path

    def listdir(self, path):
        names = super().listdir(path)
        return [name for name in names if not (hide_dots and name.startswith("."))]

    def open(self, filename, mode):
        file = super().open(filename, mode)
        if "w" in mode and failure == "full-after" and word in os.path.basename(filename):
            return FillingFile(file)
        return file

    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        for line in super().format_mlsx(basedir, listing, perms, facts, ignore_err):
            yield line.replace(b"type=dir;", b"type=file;") if failure == "folder-as-file" else line


class FailingHandler(FTPHandler):
    def handle(self):
        global busy, connections
        connections += 1
        self.number = connections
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
        if failure == "drop-stor" and word in os.path.basename(file):
            open(file, "wb").close()
            self.close()
            return
        return super().ftp_STOR(file, mode)

    def listing(self, path, command, list_it):
        if failure == "stall-list":
            self.respond("150 File status okay. About to open data connection.")
            return None
        if failure == "flood-list":
            self.push_dtp_data(Flood(), isproducer=True, cmd=command)
            return path
        return list_it(path)

    def ftp_MLSD(self, path):
        if failure == "no-mlsd":
            self.respond("500 Command \"MLSD\" not understood.")
            return
        return self.listing(path, "MLSD", super().ftp_MLSD)

    def ftp_NLST(self, path):
        return self.listing(path, "NLST", super().ftp_NLST)

    def file_command_dropped(self, command, path):
        """drop-after: the Nth file command is carried out, then the connection is lost."""
        global file_commands, lying_connection
        if failure != "drop-after":
            return False
        file_commands += 1
        if file_commands != int(word):
            return False
        self.respond = lambda *args, **kwargs: None
        command(path)
        lying_connection = connections + 1
        print("DROPPED", flush=True)
        self.close()
        return True

    def ftp_SIZE(self, path):
        if self.file_command_dropped(super().ftp_SIZE, path):
            return
        if "no-size" in flags:
            self.respond('500 Command "SIZE" not understood.')
            return
        if "size-lies" in flags and not os.path.isfile(path) or "folder-size" in flags and os.path.isdir(path):
            self.respond("213 4096")
            return
        if "lie-size" in words and self.number == lying_connection and path.endswith(".new"):
            self.respond("550 %s is not retrievable." % self.fs.fs2ftp(path))
            return
        return super().ftp_SIZE(path)

    def ftp_DELE(self, path):
        if self.file_command_dropped(super().ftp_DELE, path):
            return
        if "fake-dele" in flags:
            self.respond("250 File removed.")
            return
        return super().ftp_DELE(path)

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
        if self.file_command_dropped(super().ftp_RNTO, path) or self.dropped(super().ftp_RNTO, path):
            return
        if failure in ("hold-rnto", "drip-rnto") and os.path.basename(path) == word and not held:
            held = True
            print("HELD", flush=True)
            if failure == "drip-rnto":
                self.respond("250-Renaming")
                self.drip = self.ioloop.call_every(0.5, self.drip_line)
            return
        faked = failure == "fake-rename" and (not word or (self._rnfr or "").endswith(".new") and word in os.path.basename(path))
        if failure == "refuse-rnto" or faked:
            self._rnfr = None
            self.respond("553 Renaming refused." if failure == "refuse-rnto" else "250 Renaming ok.")
            return
        return super().ftp_RNTO(path)

    def drip_line(self):
        if self._closed:
            self.drip.cancel()
        else:
            self.push("250-Still renaming\r\n")

    def ftp_RNFR(self, path):
        if self.file_command_dropped(super().ftp_RNFR, path) or self.dropped(super().ftp_RNFR, path):
            return
        refused = failure == "refuse-rnfr" and any(w in os.path.basename(path) for w in words)
        if failure == "no-rename" or refused:
            self.respond("550 Renaming is not allowed.")
            return
        return super().ftp_RNFR(path)


authorizer = DummyAuthorizer()
authorizer.add_user("u", "p w", root, perm=word if failure == "perm" else "elradfmwMT")
FailingHandler.authorizer = authorizer
FailingHandler.abstracted_fs = FailingFS
FailingHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), FailingHandler)
print("READY", server.address[1], flush=True)
server.serve_forever()
