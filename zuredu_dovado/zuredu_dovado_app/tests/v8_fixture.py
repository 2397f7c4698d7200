#!/usr/bin/python3
"""Writes SQL for the sqlite3 shell that builds a version 8 database of the Tesmar Server.

The version 8 records are written here from their byte layout: ArgList elements are a type tag byte and a
little-endian payload. Usage: v8_fixture.py SCENARIO > file.sql, SCENARIO one of full, orphan-message,
null-password, duplicate-name, empty, many.
"""
import struct
import sys


def int8(v):
    return bytes([2]) + struct.pack('<b', v)


def int16(v):
    return bytes([4]) + struct.pack('<h', v)


def int64(v):
    return bytes([8]) + struct.pack('<q', v)


def byte_array(b):
    return bytes([24]) + struct.pack('<i', len(b)) + b


def string(t):
    b = t.encode('utf-8')
    return bytes([26]) + struct.pack('<i', len(b)) + b


def string_list(texts):
    out = bytes([27]) + struct.pack('<i', len(texts))
    for t in texts:
        b = t.encode('utf-8')
        out += struct.pack('<i', len(b)) + b
    return out


def profile_field(key, value_element):
    return byte_array(int16(key) + value_element)


def blob(b):
    return "NULL" if b is None else "X'" + b.hex() + "'"


def text(t):
    return "NULL" if t is None else "'" + t.replace("'", "''") + "'"


SCHEMA = """
CREATE TABLE ID_COUNTER (ENTITY_TYPE INTEGER PRIMARY KEY, NEXT_ENTITY_ID INTEGER);
CREATE TABLE ROOM (ROOM_ID INTEGER PRIMARY KEY, ROOM_TYPE INTEGER, ROOM_NAME TEXT, ROOM_TOPIC TEXT,
    LAST_MODIFIED_UTC_MILLIS INTEGER);
CREATE TABLE USER (USER_ID INTEGER PRIMARY KEY, USER_NAME TEXT, PASSWORD_HASH TEXT, ACCOUNT_STATUS INTEGER,
    USER_ROLES INTEGER, PROFILE_FIELDS BLOB, LAST_MODIFIED_UTC_MILLIS INTEGER);
CREATE TABLE USER_TO_ROOM_RELATION (USER_ID INTEGER, ROOM_ID INTEGER, STATE INTEGER);
CREATE TABLE USER_PICTURE (USER_ID INTEGER PRIMARY KEY, USER_PICTURE_DATA BLOB, LAST_MODIFIED_UTC_MILLIS INTEGER);
CREATE TABLE TEXT_MESSAGE (TEXT_MESSAGE_ID INTEGER PRIMARY KEY, USER_ID INTEGER, ROOM_ID INTEGER,
    PARENT_TEXT_MESSAGE_ID INTEGER, CONTENT_TYPE INTEGER, CONTENT BLOB, PRIORITY INTEGER, METADATA BLOB,
    CREATED_UTC_MILLIS INTEGER, LAST_MODIFIED_UTC_MILLIS INTEGER);
CREATE TABLE ATTACHMENT (ATTACHMENT_ID INTEGER PRIMARY KEY, TEXT_MESSAGE_ID INTEGER, ROOM_ID INTEGER,
    ATTACHMENT_STATE INTEGER, FILE_NAME TEXT, FILE_SIZE INTEGER, FILE_CHECKSUM BLOB, FILE_METADATA BLOB,
    HAS_THUMBNAIL INTEGER, LAST_MODIFIED_UTC_MILLIS INTEGER);
CREATE TABLE ATTACHMENT_DOWNLOAD_TASK (ATTACHMENT_ID INTEGER PRIMARY KEY, FILE_PATH_NAME TEXT, STATE INTEGER);
CREATE TABLE ATTACHMENT_UPLOAD_TASK (ATTACHMENT_ID INTEGER PRIMARY KEY, FILE_PATH_NAME TEXT, STATE INTEGER);
CREATE TABLE LOCAL_DATA_ITEM (LOCAL_DATA_ITEM_ID INTEGER PRIMARY KEY, DATA_TYPE INTEGER, DATA BLOB);
CREATE TABLE SERVER_PROPERTY (TYPE INTEGER PRIMARY KEY, DATA BLOB);
"""


def insert(table, *values):
    return "INSERT INTO %s VALUES (%s);" % (table, ", ".join(str(v) for v in values))


def full_profile():
    fields = [
        profile_field(1, string("Dr.")),
        profile_field(2, string("Ada")),
        profile_field(3, string("Q")),
        profile_field(4, string("Lovelace")),
        profile_field(5, string("ada")),
        profile_field(6, int64(2451545)),
        profile_field(7, string("Engineer")),
        profile_field(8, string("R&D")),
        profile_field(9, string("Builds engines")),
        profile_field(10, string_list(["+1 555", "+1 556"])),
        profile_field(11, string_list(["ada@example.com", "second@example.com"])),
        profile_field(12, string_list(["https://example.com/ada"])),
        profile_field(13, string_list(["1 Main St"])),
    ]
    return b"".join(fields)


def damaged_profile():
    # A good first name, a field of the wrong element type, a field whose value has the wrong type, a key
    # out of range and inner bytes that are no ArgList.
    return b"".join([
        profile_field(2, string("Bob")),
        int64(7),
        profile_field(4, int64(5)),
        profile_field(99, string("x")),
        byte_array(b"\x1a\xff\xff\xff\x7f"),
    ])


def issue_metadata():
    return int8(1) + int16(256) + int8(4) + int8(3) + int8(5) + int64(42)


def meeting_metadata():
    properties = (int16(1) + byte_array(struct.pack('<q', 1700000000123))
                  + int16(2) + byte_array(struct.pack('<qqqq', 2, 1700000000500, 3, 1700000000600))
                  + int16(3) + byte_array(b"ignored"))
    return (int8(1) + int16(512) + int8(2) + byte_array(struct.pack('<qq', 1700000100000, 3600000))
            + int8(6) + byte_array(properties))


def full():
    rows = [
        insert("ID_COUNTER", 1, 100), insert("ID_COUNTER", 2, 200),
        insert("ROOM", 10, 1, text("General"), text("topic"), 1000),
        insert("ROOM", 11, 0, "NULL", "NULL", 1100),
        insert("USER", 1, text("ada"), text("hash-ada"), 0, 3, blob(full_profile()), 2000),
        insert("USER", 2, text("bob"), text("hash-bob"), 1, 2, blob(damaged_profile()), 2100),
        insert("USER", 3, text("cyd"), text("hash-cyd"), 0, 0, "NULL", 2200),
        insert("USER_TO_ROOM_RELATION", 1, 10, 5),
        insert("USER_TO_ROOM_RELATION", 2, 10, 16),
        insert("USER_TO_ROOM_RELATION", 3, 11, 15),
        insert("USER_PICTURE", 1, blob(b"\x89PNG-bytes"), 3000),
        # plain text with markup 5, no metadata
        insert("TEXT_MESSAGE", 100, 1, 10, 0, 5, blob("hello".encode()), 2, "NULL", 4000, 4001),
        insert("TEXT_MESSAGE", 101, 2, 10, 100, 3, blob("**issue**".encode()), 3, blob(issue_metadata()),
               4100, 4101),
        insert("TEXT_MESSAGE", 102, 1, 10, 0, 2, blob("<b>meet</b>".encode()), 3, blob(meeting_metadata()),
               4200, 4201),
        # damaged metadata: the message is still converted, with its priority
        insert("TEXT_MESSAGE", 103, 3, 11, 0, 1, blob("broken".encode()), 1, blob(b"\x02"), 4300, 4301),
        insert("TEXT_MESSAGE", 104, 3, 11, 0, 4, "NULL", 3, blob(b""), 4400, 4401),
        insert("ATTACHMENT", 500, 100, 10, 2, text("a.txt"), 12, blob(b"\x01\x02"), blob(b"meta"), "NULL", 5000),
        insert("ATTACHMENT", 501, 102, 10, 1, text("b.png"), 34, "NULL", "NULL", 1, 5100),
        insert("ATTACHMENT_DOWNLOAD_TASK", 500, text("/tmp/a.txt"), 1),
        insert("ATTACHMENT_UPLOAD_TASK", 501, text("/tmp/b.png"), 2),
        insert("LOCAL_DATA_ITEM", 1, 7, blob(b"\x00local\xff")),
        insert("SERVER_PROPERTY", 3, blob(b"\x01property")),
    ]
    return rows


def orphan_message():
    return [
        insert("ROOM", 10, 1, text("General"), "NULL", 1000),
        insert("USER", 1, text("ada"), text("h"), 0, 0, "NULL", 2000),
        insert("TEXT_MESSAGE", 100, 9, 10, 0, 1, blob(b"x"), 3, "NULL", 1, 2),
    ]


def null_password():
    return [insert("USER", 1, text("ada"), "NULL", 0, 0, "NULL", 2000)]


def duplicate_name():
    # Two users of one name: version 9 keeps user names unique.
    return [insert("USER", 1, text("ada"), text("h1"), 0, 0, "NULL", 2000),
            insert("USER", 2, text("ada"), text("h2"), 0, 0, "NULL", 2100)]


def many():
    rows = [insert("ROOM", 1, 1, text("r"), "NULL", 1), insert("USER", 1, text("u"), text("h"), 0, 1, "NULL", 1)]
    metadata = blob(issue_metadata())
    for i in range(20000):
        rows.append(insert("TEXT_MESSAGE", i + 1, 1, 1, 0, 1, blob(b"message %d" % i), 3, metadata, i, i))
    return rows


def main():
    scenario = sys.argv[1]
    rows = {"full": full, "orphan-message": orphan_message, "null-password": null_password,
            "duplicate-name": duplicate_name, "empty": lambda: [], "many": many}[scenario]()
    print("BEGIN;")
    print(SCHEMA)
    for row in rows:
        print(row)
    print("COMMIT;")


if __name__ == "__main__":
    main()
