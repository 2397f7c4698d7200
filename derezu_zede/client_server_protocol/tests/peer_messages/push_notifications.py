"""Push notification setup of a user session, and the Firebase settings of Android clients."""
from .fields import INT8_LIST, Bool, Bytes, NumberList, Record, String, request, response, response_without_error

# UserPushNotificationOptions: Bool enabled, Int8List of presence statuses in ascending order without repeats.
PRESENCE_STATUSES = [0, 1, 2, 3, 5, 6, 7]
USER_PUSH_OPTIONS = Record([Bool(), NumberList(INT8_LIST, "<b", -128, 127, sorted_set=True, numbers=PRESENCE_STATUSES)])

# project id, application id, API key: three String elements.
FIREBASE_OPTIONS = [String(), String(), String(80)]

MESSAGES = {
    # Any key length travels; AES-256 keys are 32 bytes.
    234: ("SetPushNotificationEncryptionKeyRequest", request(Bytes(longest=48))),
    235: ("SetPushNotificationEncryptionKeyResponse", response()),
    387: ("SetUserPushNotificationOptionsRequest", request(USER_PUSH_OPTIONS)),
    388: ("SetUserPushNotificationOptionsResponse", response()),
    396: ("SetClientDeviceTokenRequest", request(String(200))),
    397: ("SetClientDeviceTokenResponse", response()),
    398: ("FirebaseOptionsRequest", request()),
    399: ("FirebaseOptionsResponse", response_without_error(*FIREBASE_OPTIONS)),
    400: ("FirebaseOptionsChangedEvent", list(FIREBASE_OPTIONS)),
}
