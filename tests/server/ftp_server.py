"""An FTP (or explicit FTPS) server on 127.0.0.1 for the tests, built on pyftpdlib.

Prints "PORT <n>" once it listens. Options:
  --root DIR        the directory the account sees as "/"
  --user NAME --password WORD
  --home /sub       the directory a log-in starts in (default "/")
  --cert FILE --key FILE   explicit TLS (AUTH TLS required)
"""
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer
import logging
import pyftpdlib.servers

# Only problems on stderr; the session's own transcript is what the tests read.
pyftpdlib.servers.config_logging = lambda **kwargs: logging.basicConfig(level=logging.WARNING)

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--home", default="/")
parser.add_argument("--cert")
parser.add_argument("--key")
args = parser.parse_args()

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

base = TLS_FTPHandler if args.cert else FTPHandler


class Handler(base):
    def on_login(self, username):
        # A home below the root, as many hosting accounts have.
        self.fs.cwd = args.home


class DataHandler(TLS_DTPHandler):
    # libcurl starts the TLS handshake of a data connection as soon as it is connected,
    # before it sends LIST or RETR; pyftpdlib would drop such a connection as unexpected.
    def readable(self):
        if self._ssl_requested and not self._initialized:
            return True
        return super().readable()


Handler.authorizer = authorizer
Handler.banner = "Quillorbit test server ready."
Handler.passive_ports = None
if args.cert:
    Handler.certfile = args.cert
    Handler.keyfile = args.key
    Handler.tls_control_required = True
    Handler.tls_data_required = True
    Handler.dtp_handler = DataHandler

server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever(handle_exit=True)
