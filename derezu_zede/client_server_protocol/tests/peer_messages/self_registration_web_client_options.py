"""Self-registration settings and web client settings: reading, replacing and the change notices."""
from .fields import Bool, Custom, Record, request, response

# Self-registration enabled, e-mail verification required: always both elements.
USER_SELF_REGISTRATION_OPTIONS = Record([Bool(), Bool()])

# Web API enabled, browser client enabled.
WEB_CLIENT_OPTIONS = Record([Bool(), Bool()])


def _web_client_options_or_null(rng):
    """The null web client record travels as empty bytes; a set one as its two flags."""
    if rng.random() < 0.25:
        return b""
    return WEB_CLIENT_OPTIONS.inner(WEB_CLIENT_OPTIONS.value(rng))


# Responses and the change notice may carry the null record; a replacement request may not.
WEB_CLIENT_OPTIONS_OR_NULL = Custom(_web_client_options_or_null)

MESSAGES = {
    343: ("UserSelfRegistrationOptionsRequest", request()),
    344: ("UserSelfRegistrationOptionsResponse", response(USER_SELF_REGISTRATION_OPTIONS)),
    345: ("SetUserSelfRegistrationOptionsRequest", request(USER_SELF_REGISTRATION_OPTIONS)),
    346: ("SetUserSelfRegistrationOptionsResponse", response()),
    347: ("UserSelfRegistrationOptionsChangedEvent", [USER_SELF_REGISTRATION_OPTIONS]),
    412: ("WebClientOptionsRequest", request()),
    413: ("WebClientOptionsResponse", response(WEB_CLIENT_OPTIONS_OR_NULL)),
    414: ("SetWebClientOptionsRequest", request(WEB_CLIENT_OPTIONS)),
    415: ("SetWebClientOptionsResponse", response()),
    416: ("WebClientOptionsChangedEvent", [WEB_CLIENT_OPTIONS_OR_NULL]),
}
