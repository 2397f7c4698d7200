from .fields import Bool, Bytes, Const, Custom, Enum, Int32, Record, String, request, response

# Project id, application id, API key, private key id, private key, client e-mail, token URI.
CUSTOM_ANDROID = Record([String(), String(), String(), String(), String(200), String(), String()])


def custom_android_or_null(rng):
    """The custom Android options' bytes, or the empty bytes of the null record."""
    return b"" if rng.random() < 0.3 else CUSTOM_ANDROID.inner(CUSTOM_ANDROID.value(rng))


# Always six elements; the custom iOS options have no fields and travel as empty bytes.
OPTIONS = Record([
    Bool(),  # enabled for Android
    Bool(),  # enabled for iOS
    Bool(),  # custom options for Android in use
    Bool(),  # custom options for iOS in use
    Custom(custom_android_or_null),
    Const(Bytes(), b""),
])

MESSAGES = {
    329: ("ServerPushNotificationOptionsRequest", request()),
    330: ("ServerPushNotificationOptionsResponse", response(OPTIONS)),
    331: ("SetServerPushNotificationOptionsRequest", request(OPTIONS)),
    332: ("SetServerPushNotificationOptionsResponse", response()),
    333: ("ServerPushNotificationOptionsChangedEvent", [OPTIONS]),
    # Any number is a target: 0 the sender only, anything else all users.
    334: ("TestPushNotificationRequest", request(Enum([0, 1], Int32()))),
    335: ("TestPushNotificationResponse", response()),
}
