"""A scripted SMTP peer for the client's failure paths. Prints "PORT <n>" once it listens on 127.0.0.1, writes every
line it receives to <dir>/transcript.txt as "<connection> <line>" and records accepted mails as smtp_sink.py does.

Recipients steer the replies to RCPT TO by their local part: "refused..." 550, "busy..." 451, "forward..." 251,
"unverified..." 252, anything else 250."""

import argparse
import socket
import sys
import threading

from mail_summary import MailRecorder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True)
    parser.add_argument('--extensions', default='8BITMIME', help='EHLO keywords, comma separated')
    parser.add_argument('--greeting', default='220 script.test ready', help='lines separated by |')
    parser.add_argument('--auth-reply', default='235 ok')
    parser.add_argument('--silent', action='store_true', help='never say anything')
    parser.add_argument('--drop-in-data', type=int, default=0,
                        help='close connection N (-1: every connection) after the first DATA line')
    parser.add_argument('--inject-after-starttls', action='store_true')
    parser.add_argument('--endless-ehlo', type=int, default=0, metavar='MIB',
                        help='answer EHLO with MIB MiB of distinct extension lines before its last line')
    args = parser.parse_args()

    recorder = MailRecorder(args.dir)
    lock = threading.Lock()
    counter = [0]
    transcript = open(args.dir + '/transcript.txt', 'a', buffering=1)

    def serve(conn, number):
        reader = conn.makefile('rb')

        def send(text):
            conn.sendall(text.encode('latin-1'))

        def receive():
            line = reader.readline()
            if not line:
                return None
            text = line.rstrip(b'\r\n').decode('latin-1')
            with lock:
                transcript.write('%d %s\n' % (number, text))
            return text

        def send_endless_reply(total):
            # Lines of 1,000 bytes, each a keyword of its own; how many bytes went before the client hung up is
            # written to the transcript.
            sent = 0
            try:
                while sent < total:
                    block = ''.join('250-X%09d %s\r\n' % (sent // 1000 + i, 'p' * 983) for i in range(1024))
                    send(block)
                    sent += len(block)
                send('250 that was all\r\n')
            finally:
                with lock:
                    transcript.write('%d <endless reply: %d bytes sent>\n' % (number, sent))

        if args.silent:
            while receive() is not None:
                pass
            return
        greeting = args.greeting.split('|')
        send(''.join('%s-%s\r\n' % (g[:3], g[4:]) for g in greeting[:-1]) + greeting[-1] + '\r\n')
        mail_from, rcpts = None, []
        while True:
            line = receive()
            if line is None:
                return
            verb = line.split(' ')[0].upper().split(':')[0]
            if verb == 'EHLO' and args.endless_ehlo:
                send_endless_reply(args.endless_ehlo * 1024 * 1024)
            elif verb == 'EHLO':
                lines = ['script.test greets you'] + [e for e in args.extensions.split(',') if e]
                send(''.join('250-%s\r\n' % l for l in lines[:-1]) + '250 %s\r\n' % lines[-1])
            elif verb == 'STARTTLS':
                if args.inject_after_starttls:
                    send('220 go ahead\r\n250 injected in clear\r\n')
                else:
                    send('454 not here\r\n')
            elif verb == 'AUTH':
                send(args.auth_reply + '\r\n')
            elif verb == 'MAIL':
                mail_from, rcpts = line, []
                send('250 sender ok\r\n')
            elif verb == 'RCPT':
                local = line.split('<', 1)[-1]
                reply = '250 ok'
                for prefix, code in (('refused', '550 no such user'), ('busy', '451 try later'),
                                     ('forward', '251 will forward'), ('unverified', '252 will try')):
                    if local.startswith(prefix):
                        reply = code
                rcpts.append(line)
                send(reply + '\r\n')
            elif verb == 'DATA':
                send('354 go on\r\n')
                data = b''
                first = True
                while True:
                    raw = reader.readline()
                    if not raw:
                        return
                    if first and args.drop_in_data in (number, -1):
                        with lock:
                            transcript.write('%d <dropped in DATA>\n' % number)
                        conn.shutdown(socket.SHUT_RDWR)
                        conn.close()
                        return
                    first = False
                    if raw == b'.\r\n':
                        break
                    data += raw[1:] if raw.startswith(b'.') else raw
                with lock:
                    transcript.write('%d <data of %d bytes>\n' % (number, len(data)))
                    recorder.record(data, mail_from, rcpts, [])
                send('250 queued\r\n')
            elif verb == 'RSET':
                mail_from, rcpts = None, []
                send('250 reset\r\n')
            elif verb == 'QUIT':
                send('221 bye\r\n')
                return
            else:
                send('500 unknown\r\n')

    def run(conn, number):
        try:
            serve(conn, number)
        except OSError:
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(('127.0.0.1', 0))
    sock.listen(16)
    print('PORT %d' % sock.getsockname()[1], flush=True)
    while True:
        conn, _ = sock.accept()
        with lock:
            counter[0] += 1
            number = counter[0]
            transcript.write('%d <connected>\n' % number)
        threading.Thread(target=run, args=(conn, number), daemon=True).start()


if __name__ == '__main__':
    sys.exit(main())
