"""User lookup and import: users by id, user search, accounts to import, the data sync notice."""
from .fields import (BYTE_ARRAY, Bool, Const, Custom, Enum, Int16, Int32, Int64, Int64List, Int8, Record, RecordList,
                     String, StringList, request, response, response_without_error, sized)

USER_STATUS = Enum([0, 1, 2])  # Active, Suspended, DeletionInProgress


def arg_map(pairs):
    """An ArgMap: per key in ascending order an Int16 key and a ByteArray holding the value's one element."""
    return b"".join(Int16().encode(key) + sized(BYTE_ARRAY, element) for key, element in pairs)


def global_permissions(rng):
    # Seven permissions, keys 1 to 7, each an Int8 permission state (0 to 2).
    return arg_map([(key, Int8().encode(rng.choice([0, 1, 2]))) for key in range(1, 8)])


def user_properties(rng):
    """A user profile as the server writes it: all sixteen keys."""
    text, texts, flag = String(20), StringList(), Bool()
    julian_day = rng.choice([-1, 0, 2460311, rng.randrange(3000000)])  # -1: no date of birth
    pairs = [(key, text.encode(text.value(rng))) for key in (1, 2, 3, 4, 5)]
    pairs.append((6, Int32().encode(julian_day)))
    pairs += [(key, text.encode(text.value(rng))) for key in (7, 8, 9)]
    pairs += [(key, texts.encode(texts.value(rng))) for key in (10, 11, 12, 13)]
    pairs.append((14, sized(BYTE_ARRAY, global_permissions(rng))))
    pairs += [(key, flag.encode(flag.value(rng))) for key in (15, 16)]
    return arg_map(pairs)


USER_PROPERTIES = Custom(user_properties)

# Id, user name, password hash (never sent: always empty), status, administrator flag, profile, created and
# last-modified times.
USER = Record([Int64(), String(30), Const(String(), ""), USER_STATUS, Bool(), USER_PROPERTIES, Int64(), Int64()])

# User name, password in clear text, status, administrator flag, profile, rooms to join, rooms to moderate.
USER_TO_IMPORT = Record([String(30), String(30), USER_STATUS, Bool(), USER_PROPERTIES, Int64List(sorted_set=True),
                         Int64List(sorted_set=True)])

MESSAGES = {
    69: ("DataSyncRequiredEvent", []),
    99: ("UsersByUserIdsRequest", request(Int64List(sorted_set=True))),
    100: ("UsersByUserIdsResponse", response_without_error(RecordList(USER, unique_key=True))),
    206: ("SearchUserRequest", request(String(40))),
    207: ("SearchUserResponse", response_without_error(RecordList(USER))),
    362: ("ImportUsersRequest", request(RecordList(USER_TO_IMPORT))),
    363: ("ImportUsersResponse", response()),
}
