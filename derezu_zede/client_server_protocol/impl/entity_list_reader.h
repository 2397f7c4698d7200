#pragma once

// The common walk of the collection byte forms: an ArgList whose every element is a ByteArray holding one
// entity. The caller decodes each element and logs failures itself, so its log lines name its own operation.

#include "arg_reader.h"

#include <QByteArray>
#include <QString>

namespace client_server_protocol_impl {

class EntityListReader
{
public:
    // Calls decodeElement(const QByteArray &) for every element in order and stops at the first false.
    // Returns false when the bytes are no list or an element is no ByteArray (with the reader's text in
    // *errorText), or when decodeElement refused an element (leaving *errorText empty: the decoder logged).
    template <typename DecodeElement>
    static bool forEachElement(const QByteArray &bytes, QString *errorText, DecodeElement decodeElement)
    {
        ArgReader reader(bytes);
        while (!reader.hasError() && reader.hasNext()) {
            const QByteArray element = reader.readByteArray();
            if (reader.hasError())
                break;
            if (!decodeElement(element))
                return false;
        }
        if (reader.hasError()) {
            *errorText = reader.errorText();
            return false;
        }
        return true;
    }
};

} // namespace client_server_protocol_impl
