#!/usr/bin/python3
"""A small stand-in for the server's web API, for trying the browser client's page logic without the server.

It serves the client's files from --root and answers the routes the client uses with the server's JSON forms and
WebSocket events, over HTTPS on 127.0.0.1 with a throw-away self-signed certificate. Two users (admin / "secret"
and alice), two rooms, and 45 messages in the first room so that the page has something to page back through.
Read marks count: a room's unread count is that of the user's messages without the user's read mark, as on the
server. It prints "LISTENING <port>" when ready. Commands on stdin, one a line:
    post <roomId> <text>   alice posts a message into the room (as another client of the server would)
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import re
import secrets
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from browser_driver import time_factor

WS_GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11'
CONTENT_TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
                 '.css': 'text/css; charset=utf-8', '.ico': 'image/x-icon'}

# The server's headers of the client's pages, so that the page runs here under the same policy.
PAGE_SECURITY_HEADERS = (
    ('Content-Security-Policy', "default-src 'self'; frame-ancestors 'none'"),
    ('X-Frame-Options', 'DENY'),
    ('Referrer-Policy', 'no-referrer'),
    ('Strict-Transport-Security', 'max-age=31536000'),
)


def now_ms():
    return int(time.time() * 1000)


class World:
    """Users, rooms, messages and attachments, with the event sockets of the logged-in users."""

    def __init__(self):
        self.lock = threading.RLock()
        start = now_ms() - 3_600_000
        self.users = {
            1: {'userId': 1, 'userName': 'admin', 'displayName': 'Administrator', 'status': 'Active',
                'isAdmin': True, 'createdUtc': start, 'lastModifiedUtc': start},
            2: {'userId': 2, 'userName': 'alice', 'displayName': 'Alice', 'status': 'Active',
                'isAdmin': False, 'createdUtc': start, 'lastModifiedUtc': start},
        }
        self.passwords = {'admin': 'secret', 'alice': 'wonderland'}
        self.rooms = {10: {'roomId': 10, 'roomType': 'Public', 'displayName': 'Welcome', 'createdUtc': start},
                      11: {'roomId': 11, 'roomType': 'Private', 'displayName': 'Alice', 'createdUtc': start}}
        self.members = {10: {1, 2}, 11: {1, 2}}
        self.messages = {}
        self.attachments = {}
        self.attachment_bytes = {}
        self.next_message_id = 100
        self.next_attachment_id = 500
        self.sessions = {}   # session id hex -> user id
        self.sockets = []    # EventSocket
        for number in range(45):
            self.add_message(10, 2 if number % 2 else 1, f'old message {number}', 0, start + number * 1000,
                             read_by_author=False)

    def add_message(self, room_id, user_id, text, parent_id, created=None, read_by_author=True):
        created = created or now_ms()
        # As on the server, a new message is read by its author; the history of the start is read by nobody.
        read = [{'userId': user_id, 'readUtc': created}] if read_by_author else []
        message = {'messageId': self.next_message_id, 'userId': user_id, 'roomId': room_id,
                   'markupType': 'TextPlain', 'text': text, 'priority': 'Normal', 'messageType': 'Regular',
                   'parentMessageId': parent_id, 'readTimestamps': read, 'createdUtc': created,
                   'lastModifiedUtc': created, 'lastEditedUtc': 0}
        self.messages[message['messageId']] = message
        self.next_message_id += 1
        return message

    def message_json(self, message_id):
        message = dict(self.messages[message_id])
        message['attachments'] = [a for a in self.attachments.values()
                                  if a['textMessageId'] == message_id
                                  and a['attachmentState'] == 'ReadyForDownloadFromServerToClient']
        message['commentCount'] = sum(1 for m in self.messages.values() if m['parentMessageId'] == message_id)
        return message

    def room_json(self, room_id, user_id):
        unread = sum(1 for m in self.messages.values()
                     if m['roomId'] == room_id and all(r['userId'] != user_id for r in m['readTimestamps']))
        room = dict(self.rooms[room_id])
        room.update({'lastModifiedUtc': room['createdUtc'], 'unreadMessageCount': unread, 'isArchived': False,
                     'isPinned': False, 'isModerator': False})
        top = [m for m in self.messages.values() if m['roomId'] == room_id and m['parentMessageId'] == 0]
        if top:
            latest = max(top, key=lambda m: m['messageId'])
            room['lastMessage'] = {'messageId': latest['messageId'], 'createdUtc': latest['createdUtc']}
        return room

    def page(self, room_id, parent_id, query):
        def number(name, default):
            if name not in query:
                return default
            try:
                return int(query[name][0])
            except ValueError:
                return 0
        backward = query.get('direction', [''])[0] in ('backward', 'back')
        cursor = number('cursor', -1)
        limit = number('limit', -1)
        if cursor == -1:
            cursor = 2 ** 63 - 1 if backward else 0
        if limit == -1:
            limit = 2 ** 31 - 1
        ids = sorted(m['messageId'] for m in self.messages.values()
                     if m['roomId'] == room_id and m['parentMessageId'] == parent_id)
        if backward:
            ids = [i for i in ids if i < cursor][-limit:] if limit > 0 else []
        else:
            ids = [i for i in ids if i > cursor][:limit]
        return [self.message_json(i) for i in ids]

    def broadcast(self, room_id, event_type, data):
        """Sends the event to the room's members; data may be a function of the member's user id."""
        for event_socket in list(self.sockets):
            if event_socket.user_id in self.members.get(room_id, ()):
                member_data = data(event_socket.user_id) if callable(data) else data
                event_socket.send_text(json.dumps({'type': event_type, 'data': member_data}, indent=4,
                                                  sort_keys=True))

    def created(self, message):
        room_id = message['roomId']
        self.broadcast(room_id, 'TextMessagesCreated', {'messages': [self.message_json(message['messageId'])]})
        if message['parentMessageId']:
            self.broadcast(room_id, 'TextMessagesUpdated',
                           {'messages': [self.message_json(message['parentMessageId'])]})
        self.broadcast(room_id, 'RoomUpdated', lambda user_id: {'room': self.room_json(room_id, user_id)})

    def read(self, message_id, user_id):
        """Marks the message read by the user; False when there is no such message in the user's rooms."""
        message = self.messages.get(message_id)
        if not message or user_id not in self.members.get(message['roomId'], ()):
            return False
        marks = [r for r in message['readTimestamps'] if r['userId'] != user_id]
        message['readTimestamps'] = marks + [{'userId': user_id, 'readUtc': now_ms()}]
        room_id = message['roomId']
        self.broadcast(room_id, 'TextMessagesUpdated', {'messages': [self.message_json(message_id)]})
        self.broadcast(room_id, 'RoomUpdated', lambda member: {'room': self.room_json(room_id, member)})
        return True

    def post(self, room_id, user_id, text, parent_id=0):
        with self.lock:
            message = self.add_message(room_id, user_id, text, parent_id)
            self.created(message)
            return message

    def logout(self, session):
        with self.lock:
            self.sessions.pop(session, None)
            for event_socket in [s for s in self.sockets if s.session == session]:
                event_socket.close(1000)


class EventSocket:
    """The server side of one WebSocket: unmasked text frames out, masked frames in."""

    def __init__(self, connection, user_id, session):
        self.connection = connection
        self.user_id = user_id
        self.session = session
        self.send_lock = threading.Lock()
        self.closed = False

    def frame(self, opcode, payload):
        length = len(payload)
        if length < 126:
            head = struct.pack('!BB', 0x80 | opcode, length)
        elif length < 65536:
            head = struct.pack('!BBH', 0x80 | opcode, 126, length)
        else:
            head = struct.pack('!BBQ', 0x80 | opcode, 127, length)
        with self.send_lock:
            if not self.closed:
                try:
                    self.connection.sendall(head + payload)
                except OSError:
                    self.closed = True

    def send_text(self, text):
        self.frame(0x1, text.encode('utf-8'))

    def close(self, code):
        self.frame(0x8, struct.pack('!H', code))
        with self.send_lock:
            self.closed = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def read_exactly(self, count):
        data = b''
        while len(data) < count:
            chunk = self.connection.recv(count - len(data))
            if not chunk:
                raise ConnectionError('closed')
            data += chunk
        return data

    def serve(self):
        try:
            while not self.closed:
                first, second = self.read_exactly(2)
                opcode = first & 0x0F
                length = second & 0x7F
                if length == 126:
                    length = struct.unpack('!H', self.read_exactly(2))[0]
                elif length == 127:
                    length = struct.unpack('!Q', self.read_exactly(8))[0]
                mask = self.read_exactly(4) if second & 0x80 else b'\0\0\0\0'
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self.read_exactly(length)))
                if opcode == 0x8:
                    self.close(1000)
                elif opcode == 0x9:
                    self.frame(0xA, payload)
        except (ConnectionError, OSError, ValueError):
            pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    world = None
    root = None

    def log_message(self, fmt, *args):
        if os.environ.get('MOCK_WEB_API_VERBOSE'):
            sys.stderr.write('mock: ' + fmt % args + '\n')

    def setup(self):
        # An idle connection, the event socket among them, is given up after this long.
        self.request.settimeout(30 * time_factor())
        try:
            self.request.do_handshake()
        except (ssl.SSLError, OSError):
            self.request.close()
            raise
        super().setup()

    # ---- answers ----

    def send(self, status, body=b'', content_type='application/json', headers=()):
        self.send_response(status)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'private, max-age=0, s-maxage=0, no-cache, no-store')
        self.send_header('X-Content-Type-Options', 'nosniff')
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def send_json(self, status, json_object=None, error_text='', headers=()):
        body = dict(json_object or {})
        body['httpStatusCode'] = status
        if error_text:
            body['errorText'] = error_text
        self.send(status, json.dumps(body, indent=4, sort_keys=True).encode() + b'\n', headers=headers)

    def session(self):
        for piece in self.headers.get('Cookie', '').split(';'):
            name, _, value = piece.strip().partition('=')
            if name == 'TesmarUserSessionId':
                return value.lower()
        return ''

    def authenticate(self):
        session = self.session()
        if not session:
            self.send_json(400, error_text='The Authorization HTTP-header or TesmarUserSessionId cookie expected')
            return None
        # As the server: the cookie changes something only on a request from one of its own pages.
        if self.command not in ('GET', 'HEAD', 'OPTIONS') \
                and self.headers.get('Origin') != 'https://' + self.headers.get('Host', ''):
            self.send_json(403, error_text='A request with the session cookie must come from this server\'s own pages')
            return None
        user_id = self.world.sessions.get(session)
        if user_id is None:
            self.send_json(401, error_text='Wrong Bearer, please renew Web API Access Token')
        return user_id

    def body(self):
        length = int(self.headers.get('Content-Length') or 0)
        return self.rfile.read(length) if length else b''

    # ---- methods ----

    def do_GET(self):
        if self.headers.get('Upgrade', '').lower() == 'websocket':
            self.upgrade()
            return
        target = urllib.parse.urlsplit(self.path)
        if target.path.startswith('/api/v'):
            with self.world.lock:
                self.api_get(target.path, urllib.parse.parse_qs(target.query, keep_blank_values=True))
            return
        self.static(target.path)

    def do_POST(self):
        target = urllib.parse.urlsplit(self.path)
        body = self.body()
        with self.world.lock:
            self.api_post(target.path, urllib.parse.parse_qs(target.query), body)

    def static(self, path):
        if path == '/':
            path = '/index.html'
        extension = os.path.splitext(path)[1]
        file = os.path.normpath(os.path.join(self.root, path.lstrip('/')))
        if extension not in CONTENT_TYPES or '..' in path.split('/') or not os.path.isfile(file):
            self.send(404, f'Resource not found: {path}'.encode(), 'text/plain; charset=utf-8')
            return
        with open(file, 'rb') as handle:
            self.send(200, handle.read(), CONTENT_TYPES[extension], PAGE_SECURITY_HEADERS)

    def api_get(self, path, query):
        world = self.world
        if path == '/api/v1/status':
            user_id = self.authenticate()
            if user_id is not None:
                self.send_json(200, {'userId': user_id})
            return
        user_id = self.authenticate()
        if user_id is None:
            return
        if path == '/api/v1/users':
            self.send_json(200, {'users': [world.users[i] for i in sorted(world.users)]})
        elif path == '/api/v1/rooms':
            rooms = [world.room_json(r, user_id) for r in sorted(world.rooms) if user_id in world.members[r]]
            self.send_json(200, {'rooms': rooms})
        elif match := re.fullmatch(r'/api/v1/rooms/(\d+)/messages', path):
            room_id = int(match[1])
            parent = int(query.get('parent', ['0'])[0] or 0)
            messages = world.page(room_id, parent, query) if user_id in world.members.get(room_id, ()) else []
            self.send_json(200, {'roomId': room_id, 'messages': messages})
        elif match := re.fullmatch(r'/api/v1/messages/(\d+)/comments', path):
            parent = world.messages.get(int(match[1]))
            room_id = parent['roomId'] if parent else 0
            messages = world.page(room_id, int(match[1]), query) if parent else []
            self.send_json(200, {'roomId': room_id, 'parentMessageId': int(match[1]), 'messages': messages})
        elif match := re.fullmatch(r'/api/v1/attachments/(\d+)/([^/]+)', path):
            attachment = world.attachments.get(int(match[1]))
            if not attachment or urllib.parse.unquote(match[2]) != attachment['fileName']:
                self.send(404)
                return
            name = attachment['fileName']
            self.send(200, world.attachment_bytes[attachment['attachmentId']], 'text/plain', headers=[
                ('Content-Disposition',
                 f'attachment; filename="{name}"; filename*=UTF-8\'\'{urllib.parse.quote(name)}')])
        else:
            self.send_json(400, error_text='Wrong request path')

    def api_post(self, path, query, body):
        world = self.world
        if path == '/api/v1/login':
            try:
                credentials = json.loads(body or b'null')
            except ValueError:
                credentials = None
            if not isinstance(credentials, dict):
                self.send_json(400, error_text='Cannot create Request')
                return
            name = credentials.get('userName', '')
            user = next((u for u in world.users.values() if u['userName'] == name), None)
            cookie = 'TesmarUserSessionId={};Path=/api/v1;Secure;HttpOnly;SameSite=Strict;'
            if not user or world.passwords.get(name) != credentials.get('password', ''):
                self.send_json(401, error_text='The username or password is invalid.',
                               headers=[('Set-Cookie', cookie.format(''))])
                return
            session = secrets.token_hex(32)
            world.sessions[session] = user['userId']
            self.send_json(200, {'userId': user['userId']}, headers=[('Set-Cookie', cookie.format(session))])
            return
        user_id = self.authenticate()
        if user_id is None:
            return
        if path == '/api/v1/logout':
            self.send_json(200)
            world.logout(self.session())
        elif match := re.fullmatch(r'/api/v1/rooms/(\d+)/messages', path):
            content = json.loads(body or b'{}').get('content', '')
            world.post(int(match[1]), user_id, content)
            self.send_json(200)
        elif match := re.fullmatch(r'/api/v1/messages/(\d+)/comments', path):
            parent = world.messages.get(int(match[1]))
            content = json.loads(body or b'{}').get('content', '')
            world.post(parent['roomId'] if parent else 0, user_id, content, int(match[1]))
            self.send_json(200)
        elif match := re.fullmatch(r'/api/v1/messages/(\d+)/read', path):
            # The server answers success for messages it passes over too.
            world.read(int(match[1]), user_id)
            self.send_json(200)
        elif path == '/api/v1/share-files':
            self.share_files(user_id, query, body)
        else:
            self.send_json(400, error_text='Wrong request path')

    def share_files(self, user_id, query, body):
        world = self.world
        room_ids = [int(v) for v in query.get('roomId', []) if v.isdigit()]
        boundary = re.search(r'boundary=(\S+)', self.headers.get('Content-Type', ''))
        if not room_ids or not boundary:
            self.send_json(400, error_text='Room ID required' if not room_ids else 'Message part not found')
            return
        text, files = None, []
        for part in body.split(b'--' + boundary[1].encode())[1:-1]:
            head, _, content = part[2:].partition(b'\r\n\r\n')
            content = content[:-2]
            head = head.decode('utf-8')
            name = re.search(r'filename\s*=\s*(?:"([^"]*)"|([^;\s]+))', head, re.I)
            if name and (name[1] or name[2]):
                files.append((name[1] or name[2], content))
            elif re.search(r'^content-type:\s*application/json', head, re.I | re.M):
                text = json.loads(content or b'{}').get('content', '')
        if text is None:
            self.send_json(400, error_text='Message part not found')
            return
        for room_id in room_ids:
            message = world.post(room_id, user_id, text)
            for file_name, content in files:
                attachment_id = world.next_attachment_id
                world.next_attachment_id += 1
                world.attachments[attachment_id] = {
                    'attachmentId': attachment_id, 'textMessageId': message['messageId'], 'roomId': room_id,
                    'attachmentState': 'ReadyForDownloadFromServerToClient', 'fileName': file_name,
                    'fileSize': len(content), 'fileChecksum': hashlib.sha1(content).hexdigest(),
                    'hasThumbnail': False, 'createdUtc': now_ms(), 'lastModifiedUtc': now_ms()}
                world.attachment_bytes[attachment_id] = content
            # As on the server, the files show up once they are ready: an update of the message.
            world.broadcast(room_id, 'TextMessagesUpdated', {'messages': [world.message_json(message['messageId'])]})
        self.send_json(200)

    def upgrade(self):
        with self.world.lock:
            session = self.session()
            user_id = self.world.sessions.get(session)
        key = self.headers.get('Sec-WebSocket-Key', '')
        accept = base64.b64encode(hashlib.sha1((key + WS_GUID).encode()).digest()).decode()
        self.send_response(101)
        self.send_header('Upgrade', 'websocket')
        self.send_header('Connection', 'Upgrade')
        self.send_header('Sec-WebSocket-Accept', accept)
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        event_socket = EventSocket(self.connection, user_id, session)
        if user_id is None:
            event_socket.close(1008)
            return
        with self.world.lock:
            self.world.sockets.append(event_socket)
        event_socket.serve()
        with self.world.lock:
            self.world.sockets.remove(event_socket)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, context):
        super().__init__(address, Handler)
        self.context = context

    def get_request(self):
        connection, address = super().get_request()
        # The handshake runs on the request's own thread, so a silent connection cannot hold up the others.
        return self.context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address


def self_signed_context(folder):
    key, cert = os.path.join(folder, 'key.pem'), os.path.join(folder, 'cert.pem')
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                    '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
                   check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--root', required=True, help='the folder of the client files')
    parser.add_argument('--port', type=int, default=0)
    args = parser.parse_args()

    Handler.world = World()
    Handler.root = os.path.abspath(args.root)
    with tempfile.TemporaryDirectory() as folder:
        server = Server(('127.0.0.1', args.port), self_signed_context(folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f'LISTENING {server.server_address[1]}', flush=True)
    for line in sys.stdin:
        command, _, rest = line.strip().partition(' ')
        if command == 'post':
            room_id, _, text = rest.partition(' ')
            Handler.world.post(int(room_id), 2, text)
            print(f'POSTED {room_id}', flush=True)
    server.shutdown()


if __name__ == '__main__':
    main()
