# Loopback FTP peer for tests: user "u" with password "p w" (or $FTP_FIXTURE_PASSWORD, kept off
# the command line) rooted at the given folder.
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

authorizer = DummyAuthorizer()
authorizer.add_user("u", os.environ.get("FTP_FIXTURE_PASSWORD", "p w"), sys.argv[1], perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print("READY", server.address[1], flush=True)
server.serve_forever()
