"""Permissions: the server-wide basic global set, the basic sets of public and private rooms, and a user's personal
global set; each set is read, replaced and announced when changed."""
from .fields import Custom, Int64, Int8, request, response, response_without_error
from .users import arg_map

# PermissionState: 0 Denied, 1 Granted, 2 Inherited.
PERMISSION_STATES = [0, 1, 2]


def permission_set(field_count):
    """The set as the server writes it: an ArgMap with every key from 1 to field_count, one Int8 state each."""

    def make(rng):
        return arg_map([(key, Int8().encode(rng.choice(PERMISSION_STATES))) for key in range(1, field_count + 1)])

    return Custom(make)


GLOBAL_PERMISSIONS = permission_set(7)
ROOM_PERMISSIONS = permission_set(25)

MESSAGES = {
    236: ("BasicGlobalPermissionsRequest", request()),
    237: ("BasicGlobalPermissionsResponse", response_without_error(GLOBAL_PERMISSIONS)),
    238: ("SetBasicGlobalPermissionsRequest", request(GLOBAL_PERMISSIONS)),
    239: ("SetBasicGlobalPermissionsResponse", response()),
    240: ("BasicGlobalPermissionsChangedEvent", [GLOBAL_PERMISSIONS]),
    293: ("BasicPublicRoomPermissionsRequest", request()),
    294: ("BasicPublicRoomPermissionsResponse", response_without_error(ROOM_PERMISSIONS)),
    295: ("SetBasicPublicRoomPermissionsRequest", request(ROOM_PERMISSIONS)),
    296: ("SetBasicPublicRoomPermissionsResponse", response()),
    297: ("BasicPublicRoomPermissionsChangedEvent", [ROOM_PERMISSIONS]),
    300: ("SetPersonalGlobalPermissionsRequest", request(Int64(), GLOBAL_PERMISSIONS)),
    301: ("SetPersonalGlobalPermissionsResponse", response()),
    306: ("BasicPrivateRoomPermissionsRequest", request()),
    307: ("BasicPrivateRoomPermissionsResponse", response_without_error(ROOM_PERMISSIONS)),
    308: ("SetBasicPrivateRoomPermissionsRequest", request(ROOM_PERMISSIONS)),
    309: ("SetBasicPrivateRoomPermissionsResponse", response()),
    310: ("BasicPrivateRoomPermissionsChangedEvent", [ROOM_PERMISSIONS]),
}
