from .fields import Bool, Const, Custom, Int16, Int64, Record, String, UInt16, request, response

# The user property keys a directory attribute can fill, in ascending key order: the mapping always lists all
# of them, an empty attribute name standing for "not taken from the directory".
MAPPABLE_KEYS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17]

FIELD_MAPPING = Record([field for key in MAPPABLE_KEYS for field in (Const(Int16(), key), String(20))])

OPTIONS = Record([
    Bool(),  # directory server enabled
    String(),  # host
    UInt16(),  # port
    Bool(),  # SSL enabled
    String(),  # admin DN
    String(),  # admin password
    String(),  # base DN for user authentication
    String(20),  # attribute name for user authentication
    Bool(),  # user synchronisation enabled
    Int64(),  # user synchronisation interval in milliseconds
    FIELD_MAPPING,
])


def options_or_null(rng):
    """The record's bytes, or the empty bytes of the null record."""
    return b"" if rng.random() < 0.25 else OPTIONS.inner(OPTIONS.value(rng))


MESSAGES = {
    319: ("DirectoryServerOptionsRequest", request()),
    320: ("DirectoryServerOptionsResponse", response(Custom(options_or_null))),
    # The Set request must carry a record that reads.
    321: ("SetDirectoryServerOptionsRequest", request(OPTIONS, Bool())),
    322: ("SetDirectoryServerOptionsResponse", response()),
    323: ("DirectoryServerOptionsChangedEvent", [Custom(options_or_null)]),
}
