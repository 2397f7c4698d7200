#pragma once

#include <QByteArray>

namespace http_request_processor_impl {

// Strict hexadecimal decoding of a secret (a session id or an access token) that logs nothing, so that the value
// never reaches the log: two digits per byte, either letter case. False on odd length or a character that is no
// hexadecimal digit, with *result untouched; an empty text decodes to an empty result.
bool secretFromHex(const QByteArray &hexEncoded, QByteArray *result);

} // namespace http_request_processor_impl
