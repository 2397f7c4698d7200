"""The user records that several message groups carry: the profile, the account and its status."""
from .fields import BYTE_ARRAY, Bool, Const, Custom, Enum, Int16, Int32, Int64, Int8, Record, String, StringList, sized

USER_STATUS = Enum([0, 1, 2])  # Active, Suspended, DeletionInProgress


def arg_map(pairs):
    """An ArgMap: per key in ascending order an Int16 key, then a ByteArray holding the value as one element."""
    return b"".join(Int16().encode(key) + sized(BYTE_ARRAY, value) for key, value in pairs)


def user_properties(rng):
    """A profile as the server writes it, every key present: texts 1-5, birth date 6 (Julian day, -1 for none),
    texts 7-9, text lists 10-13, personal global permissions 14 (keys 1-7, a state 0-2 each), flags 15 and 16."""
    text, texts, flag = String(20), StringList(), Bool()
    pairs = [(key, text.encode(text.value(rng))) for key in range(1, 6)]
    pairs.append((6, Int32().encode(rng.choice([-1, 0, 2448000, rng.randrange(1, 3000000)]))))
    pairs += [(key, text.encode(text.value(rng))) for key in range(7, 10)]
    pairs += [(key, texts.encode(texts.value(rng))) for key in range(10, 14)]
    permissions = arg_map([(key, Int8().encode(rng.choice([0, 1, 2]))) for key in range(1, 8)])
    pairs.append((14, sized(BYTE_ARRAY, permissions)))
    pairs += [(key, flag.encode(flag.value(rng))) for key in (15, 16)]
    return arg_map(pairs)


USER_PROPERTIES = Custom(user_properties)

# Id, user name, password hash (never sent: always empty), status, administrator flag, profile, created and
# last-modified times.
USER = Record([Int64(), String(30), Const(String(), ""), USER_STATUS, Bool(), USER_PROPERTIES, Int64(), Int64()])
