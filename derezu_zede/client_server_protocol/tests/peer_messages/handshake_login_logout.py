from .fields import (Bool, Bytes, Enum, Int16, Int16List, Int32, Int64, Redirect, String, UInt16, request, response,
                     response_without_error)

CLIENT_TYPES = [0, 1, 2, 3, 4, 5, 6]
LOGIN_STATUSES = [0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11]

MESSAGES = {
    1: ("HandshakeRequest", request(Int32(), String(), UInt16(), Int16List(sorted_set=True))),
    # The redirect is a host that is not blank with a port other than 0, or empty host and 0 for none.
    2: ("HandshakeResponse", response(Int16(), Int16(), Redirect(), Bytes(), Int16List(sorted_set=True))),
    78: ("InitConnectionRequest", request(Bytes(exact=32))),
    6: ("InitConnectionResponse", response_without_error(Enum([0, 1, 3]))),
    7: ("LoginRequest", request(String(), String(), Enum(CLIENT_TYPES), String(), Bool())),
    8: ("LoginResponse", response_without_error(Enum(LOGIN_STATUSES), Bytes(exact=32), Int64(), Bool())),
    159: ("LogoutRequest", request()),
    160: ("LogoutResponse", response()),
    243: ("RenewWebApiAccessTokenRequest", request(Int64(), Int64())),
    244: ("RenewWebApiAccessTokenResponse", response_without_error(Bytes(exact=16))),
    153: ("UdpCryptKeyChangedEvent", [Bytes(exact=32)]),
}
