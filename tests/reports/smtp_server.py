"""An SMTP server on 127.0.0.1 for the tests, built on aiosmtpd.

Prints "PORT <n>" once it listens. Each message received is written to the capture folder as
<n>.eml (the data as sent) and <n>.env (line 1: MAIL FROM, then one line per recipient of
the envelope), numbered from 1. Options:
  --capture DIR              where messages go
  --cert FILE --key FILE     offer STARTTLS
  --user NAME --password W   require AUTH (PLAIN or LOGIN) with these credentials
  --refuse ADDRESS           answer 550 to RCPT TO for this address (repeatable)
"""
import argparse
import asyncio
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult

parser = argparse.ArgumentParser()
parser.add_argument("--capture", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--user")
parser.add_argument("--password")
parser.add_argument("--refuse", action="append", default=[])
args = parser.parse_args()


class Handler:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in args.refuse:
            return "550 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        base = os.path.join(args.capture, str(Handler.count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n")
            for r in envelope.rcpt_tos:
                f.write(r + "\n")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted for delivery"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
    # handled=False makes the server answer 535 itself.
    return AuthResult(success=ok, handled=False)


tls = None
if args.cert:
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(args.cert, args.key)

handler = Handler()


def factory():
    kwargs = dict(hostname="quillorbit-test", tls_context=tls)
    if args.user:
        kwargs.update(auth_required=True, auth_require_tls=bool(tls), authenticator=authenticator)
    else:
        kwargs.update(auth_require_tls=True)
    return SMTP(handler, **kwargs)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
