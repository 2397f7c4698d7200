"""Mail server settings: reading, replacing, the change notice and the test mail."""
from .fields import Bool, Record, String, UInt16, request, response, response_without_error

# Host, port, user name, password, sender address, sender display name, SMTPS, plain connection allowed; the
# record always carries all eight elements, so every such list decodes to a record that writes the same bytes.
SMTP_SERVER_OPTIONS = Record([String(), UInt16(), String(), String(), String(), String(), Bool(), Bool()])

MESSAGES = {
    336: ("SmtpServerOptionsRequest", request()),
    337: ("SmtpServerOptionsResponse", response(SMTP_SERVER_OPTIONS)),
    338: ("SetSmtpServerOptionsRequest", request(SMTP_SERVER_OPTIONS)),
    339: ("SetSmtpServerOptionsResponse", response()),
    340: ("SmtpServerOptionsChangedEvent", [SMTP_SERVER_OPTIONS]),
    341: ("SendTestEmailRequest", request(String())),
    342: ("SendTestEmailResponse", response_without_error(String(80))),
}
