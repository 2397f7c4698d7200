"""User accounts: creating them and changing name, password, profile, administrator role and status."""
from .fields import Bool, Custom, Int64, String, request, response
from .users import USER, USER_PROPERTIES, USER_STATUS


def created_user(rng):
    """The stored user, or none (the null user) as on error."""
    if rng.random() < 0.2:
        return b""
    return USER.inner(USER.value(rng))


MESSAGES = {
    90: ("CreateUserRequest", request(String(30), String(30), USER_PROPERTIES)),
    91: ("CreateUserResponse", response(Custom(created_user))),
    105: ("SetUserNameRequest", request(Int64(), String(30))),
    106: ("SetUserNameResponse", response(Int64())),
    107: ("SetUserPasswordRequest", request(Int64(), String(30), String(30))),
    108: ("SetUserPasswordResponse", response(Int64())),
    172: ("SetUserProfileFieldsRequest", request(Int64(), USER_PROPERTIES)),
    173: ("SetUserProfileFieldsResponse", response()),
    174: ("SetUserAdminRoleRequest", request(Int64(), Bool())),
    175: ("SetUserAdminRoleResponse", response()),
    178: ("SetUserStatusRequest", request(Int64(), USER_STATUS)),
    179: ("SetUserStatusResponse", response()),
    304: ("ForceUserToChangeItsPasswordRequest", request(Int64())),
    305: ("ForceUserToChangeItsPasswordResponse", response(Int64(), String(32))),
}
