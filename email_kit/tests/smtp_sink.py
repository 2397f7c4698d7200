"""A real SMTP server for the client's tests: aiosmtpd on 127.0.0.1, plain, with STARTTLS or with TLS from the
start, optionally requiring AUTH. Prints "PORT <n>" once it listens; records every mail and login in --dir."""

import argparse
import asyncio
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult

from mail_summary import MailRecorder, log_event


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True)
    parser.add_argument('--mode', choices=['plain', 'starttls', 'smtps'], default='plain')
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--user', default='')
    parser.add_argument('--password', default='')
    parser.add_argument('--exclude-mechanism', action='append', default=[])
    parser.add_argument('--no-record', action='store_true', help='accept mails without keeping them')
    args = parser.parse_args()

    recorder = MailRecorder(args.dir)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            if args.no_record:
                return '250 OK'
            recorder.record(envelope.original_content, envelope.mail_from, envelope.rcpt_tos,
                            envelope.mail_options)
            return '250 OK'

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode('utf-8')
        password = auth_data.password.decode('utf-8')
        ok = login == args.user and password == args.password
        log_event(args.dir, {'auth': mechanism, 'login': login, 'ok': ok})
        return AuthResult(success=ok)

    context = None
    if args.mode != 'plain':
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    kwargs = dict(decode_data=False, hostname='sink.test')
    if args.user:
        kwargs.update(authenticator=authenticator, auth_required=True,
                      auth_require_tls=args.mode == 'starttls', auth_exclude_mechanism=args.exclude_mechanism)
    if args.mode == 'starttls':
        kwargs.update(tls_context=context, require_starttls=True)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(('127.0.0.1', 0))
    sock.listen(16)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(Handler(), **kwargs), sock=sock, ssl=context if args.mode == 'smtps' else None))
    print('PORT %d' % sock.getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == '__main__':
    sys.exit(main())
