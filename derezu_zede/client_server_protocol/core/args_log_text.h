#pragma once

// The text a decoder logs for an argument list it refuses. Passwords, keys and session ids travel inside
// String and ByteArray elements, so those (and every list or nested element) show only their type and size;
// numbers and flags show their values.

#include "arg_list.h"

#include <QString>

namespace client_server_protocol {

// The text stops after this many characters (and one more element), ending in "... N more]".
constexpr qsizetype MaxArgsLogTextLength = 300;

// ArgList[Int32:7, String(12 bytes), ByteArray(0 bytes), Int64List(3 values)]
QString argsLogText(const ArgList &args);

} // namespace client_server_protocol
