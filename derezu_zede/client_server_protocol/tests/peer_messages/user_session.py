"""User sessions: listing a user's sessions, ending one, and the events of their coming and going."""
from .fields import Bytes, Custom, Enum, Int64, Record, RecordList, UInt32, request, response

CLIENT_TYPES = [0, 1, 2, 3, 4, 5, 6]  # Unknown, Windows, MacOS, LinuxDesktop, Android, iOS, Web

# Id hash, creation time, IPv4 address of the client, client type.
USER_SESSION_INFO = Record([Bytes(16), Int64(), UInt32(), Enum(CLIENT_TYPES)])


def user_session_info_or_null(rng):
    """The record's bytes, or none for the null record."""
    if rng.random() < 0.2:
        return b""
    return USER_SESSION_INFO.inner(USER_SESSION_INFO.value(rng))


def user_session_infos(rng):
    """A list of one ByteArray per session; an empty element is a null record in its place."""
    records = [user_session_info_or_null(rng) for _ in range(rng.randrange(6))]
    return b"".join(Custom(None).encode(record) for record in records)


MESSAGES = {
    286: ("UserSessionInfosRequest", request(Int64())),
    287: ("UserSessionInfosResponse", response(Int64(), Custom(user_session_infos))),
    288: ("DeleteUserSessionRequest", request(Bytes(20))),
    289: ("DeleteUserSessionResponse", response()),
    290: ("UserSessionCreatedEvent", [Custom(user_session_info_or_null)]),
    291: ("UserSessionDeletedEvent", [Bytes(20)]),
    292: ("UserSessionInfoChangedEvent", [Custom(user_session_info_or_null)]),
}
