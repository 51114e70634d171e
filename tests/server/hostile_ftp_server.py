"""A hostile FTP server on 127.0.0.1 for the tests: a small socket server that speaks just
enough FTP for libcurl (passive mode) and misbehaves in one chosen way.

Prints "PORT <n>" once it listens. --mode is one of:
  endless-listing  LIST sends directory lines until the client goes away
  pwd-loop         PWD never reads "/": each CDUP moves between two other directories
  escape-names     LIST names hold ESC, BEL, DEL and C1 control characters
  escape-pwd       the PWD reply holds them
  escape-530       the log-in is refused with a 530 reply that holds them
Any user name and password log in (except with escape-530).
"""
import argparse
import socket
import socketserver
import sys
import threading

# An OSC that sets the window title, BEL, an erase-screen CSI, DEL and the C1 CSI (U+009B).
HOSTILE = "\x1b]0;PWNED\x07\x1b[2J\x7f\u009b[31m"

parser = argparse.ArgumentParser()
parser.add_argument(
    "--mode",
    required=True,
    choices=["endless-listing", "pwd-loop", "escape-names", "escape-pwd", "escape-530"],
)
args = parser.parse_args()


def listing_line(kind, size, name):
    return "%srw-r--r--   1 web  web  %10d Mar 01 10:15 %s\r\n" % (kind, size, name)


class Handler(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write((text + "\r\n").encode("utf-8"))
        self.wfile.flush()

    def handle(self):
        self.data_listener = None
        self.level = 0
        self.reply("220 hostile test server")
        while True:
            raw = self.rfile.readline(4096)
            if not raw:
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            if verb == "QUIT":
                self.reply("221 bye")
                return
            self.command(verb, arg)

    def command(self, verb, arg):
        if verb == "USER":
            self.reply("331 password please")
        elif verb == "PASS":
            if args.mode == "escape-530":
                self.reply("530 " + HOSTILE + " Login incorrect.")
            else:
                self.reply("230 logged in")
        elif verb == "PWD":
            self.reply('257 "%s" is the current directory' % self.directory())
        elif verb == "CDUP":
            self.level += 1
            self.reply("250 directory changed")
        elif verb == "CWD":
            self.reply("250 directory changed")
        elif verb in ("TYPE", "MODE", "STRU", "OPTS"):
            self.reply("200 ok")
        elif verb == "SYST":
            self.reply("215 UNIX Type: L8")
        elif verb == "EPSV":
            self.open_data()
            self.reply("229 Entering Extended Passive Mode (|||%d|)" % self.data_port())
        elif verb == "PASV":
            self.open_data()
            port = self.data_port()
            self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
        elif verb in ("LIST", "NLST"):
            self.send_listing()
        else:
            self.reply("502 not implemented")

    def directory(self):
        if args.mode == "escape-pwd":
            return "/" + HOSTILE
        if args.mode == "pwd-loop":
            return "/home/" + ("a" if self.level % 2 == 0 else "b")
        return "/"

    def open_data(self):
        if self.data_listener:
            self.data_listener.close()
        self.data_listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.data_listener.bind(("127.0.0.1", 0))
        self.data_listener.listen(1)
        self.data_listener.settimeout(10)

    def data_port(self):
        return self.data_listener.getsockname()[1]

    def send_listing(self):
        if not self.data_listener:
            self.reply("425 use PASV or EPSV first")
            return
        try:
            conn, _ = self.data_listener.accept()
        except OSError:
            self.reply("425 no data connection")
            return
        finally:
            self.data_listener.close()
            self.data_listener = None
        self.reply("150 here it comes")
        try:
            with conn:
                if args.mode == "endless-listing":
                    n = 0
                    while True:
                        block = "".join(
                            listing_line("-", 1000 + i, "access-%09d.log" % (n + i))
                            for i in range(1000)
                        )
                        conn.sendall(block.encode("ascii"))
                        n += 1000
                else:
                    name = HOSTILE + "title.log" if args.mode == "escape-names" else "plain.log"
                    text = listing_line("d", 4096, HOSTILE + "dir") + listing_line("-", 512, name)
                    conn.sendall(text.encode("utf-8"))
        except OSError:
            return  # the client ended the listing
        self.reply("226 done")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
sys.exit(0)
