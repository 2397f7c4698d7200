from .fields import ERROR, request, response

MESSAGES = {
    159: ("LogoutRequest", request()),
    160: ("LogoutResponse", response()),
}
