"""What a received mail looks like to Python's own e-mail parser, written as JSON beside the raw bytes."""

import base64
import json
from email import policy
from email.header import decode_header, make_header
from email.parser import BytesParser


def summarize(data, mail_from, rcpt_tos, mail_options):
    message = BytesParser(policy=policy.default).parsebytes(data)
    defects = [type(d).__name__ for part in message.walk() for d in part.defects]

    def addresses(header):
        value = message[header]
        if value is None:
            return []
        return [[a.display_name, a.addr_spec] for a in value.addresses]

    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b''
        parts.append({
            'contentType': part.get_content_type(),
            'charset': part.get_content_charset() or '',
            'transferEncoding': part.get('Content-Transfer-Encoding', ''),
            'disposition': part.get_content_disposition() or '',
            'fileName': part.get_filename() or '',
            'payload': base64.b64encode(payload).decode('ascii'),
        })
    # The modern parser keeps the blank between two encoded words of a display name; RFC 2047 drops it, and so
    # does the older header decoder, which reads the From header as mail programs show it.
    raw_from = BytesParser(policy=policy.compat32).parsebytes(data, headersonly=True)['From'] or ''
    lines = data.split(b'\r\n')
    date = message['Date']
    return {
        'mailFrom': mail_from,
        'rcptTos': list(rcpt_tos),
        'mailOptions': list(mail_options),
        'from': addresses('From'),
        'fromDecoded': str(make_header(decode_header(raw_from))),
        'to': addresses('To'),
        'subject': str(message['Subject'] or ''),
        'dateParsed': bool(date is not None and date.datetime is not None),
        'contentType': message.get_content_type(),
        'defects': defects,
        'parts': parts,
        'longestLine': max(len(line) for line in lines),
        'bareLineFeeds': data.replace(b'\r\n', b'').count(b'\n'),
        'eightBit': any(b >= 0x80 for b in data),
    }


class MailRecorder:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    def record(self, data, mail_from, rcpt_tos, mail_options):
        self.count += 1
        stem = '%s/mail-%d' % (self.directory, self.count)
        with open(stem + '.eml', 'wb') as f:
            f.write(data)
        with open(stem + '.json', 'w') as f:
            json.dump(summarize(data, mail_from, rcpt_tos, mail_options), f)


def log_event(directory, event):
    with open(directory + '/events.jsonl', 'a') as f:
        f.write(json.dumps(event) + '\n')
