"""Self-registration before login: none of the responses has an error slot."""
from .fields import Bool, Enum, String, request, response_without_error

# SendEmailAddressVerificationCodeError 0..8 and UserSelfRegistrationError 0..6, as Int8.
SEND_CODE_ERROR = Enum(range(9))
REGISTRATION_ERROR = Enum(range(7))

MESSAGES = {
    212: ("IsUserNameAvailableRequest", request(String())),
    213: ("IsUserNameAvailableResponse", response_without_error(Bool())),
    348: ("UserSelfRegistrationRequirementsRequest", request()),
    349: ("UserSelfRegistrationRequirementsResponse", response_without_error(Bool(), Bool())),
    # user name, password, e-mail address, verification code
    350: ("UserSelfRegistrationRequest", request(String(), String(), String(), String())),
    351: ("UserSelfRegistrationResponse", response_without_error(REGISTRATION_ERROR)),
    # user name, e-mail address
    352: ("SendEmailAddressVerificationCodeRequest", request(String(), String())),
    353: ("SendEmailAddressVerificationCodeResponse", response_without_error(SEND_CODE_ERROR, String(200))),
    # user name, e-mail address, verification code
    354: ("CheckEmailAddressVerificationCodeRequest", request(String(), String(), String())),
    355: ("CheckEmailAddressVerificationCodeResponse", response_without_error(Bool())),
}
