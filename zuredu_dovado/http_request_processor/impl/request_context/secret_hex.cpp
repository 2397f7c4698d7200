/*
 * Turns hexadecimal text into bytes, checking every character first because QByteArray::fromHex
 * skips invalid ones instead of failing.
 */
#include "request_context/secret_hex.h"

#include <algorithm>

namespace http_request_processor_impl {

bool secretFromHex(const QByteArray &hexEncoded, QByteArray *result)
{
    if (hexEncoded.size() % 2 != 0)
        return false;
    // "4A" passes and gives one byte; "4g" stops here.
    const bool allDigits = std::all_of(hexEncoded.cbegin(), hexEncoded.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!allDigits)
        return false;
    *result = QByteArray::fromHex(hexEncoded);
    return true;
}

} // namespace http_request_processor_impl
