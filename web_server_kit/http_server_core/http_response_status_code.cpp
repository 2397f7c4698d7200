/*
 * Finds the text for a status code in a fixed table and falls back to the name of the code's
 * class, then to the number itself. The table is searched first, so a class name appears only for
 * codes it does not list.
 */
#include "http_response_status_code.h"

#include <QDebug>

namespace {

// One row of the table: a code and its Latin-1 text, which is a literal and so lives as long as
// the program.
struct Phrase {
    int code;
    const char *text;
};

// The phrases of HTTP/1.1 as RFC 2616 spells them, and 429.
constexpr Phrase kPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
    {507, "Insufficient Storage"},
};

} // namespace

QString HttpResponseStatusCode::reasonPhrase() const
{
    // A linear search that needs no order among the rows; with a duplicate code the earlier row
    // would win.
    for (const Phrase &phrase : kPhrases) {
        if (phrase.code == m_value)
            return QString::fromLatin1(phrase.text);
    }
    // From here on the code has no row of its own: 299 gives "Success" and 418 gives
    // "Client-Error".
    if (m_value >= 100 && m_value <= 199)
        return QStringLiteral("Informational");
    if (m_value >= 200 && m_value <= 299)
        return QStringLiteral("Success");
    if (m_value >= 300 && m_value <= 399)
        return QStringLiteral("Redirection");
    if (m_value >= 400 && m_value <= 499)
        return QStringLiteral("Client-Error");
    if (m_value >= 500 && m_value <= 599)
        return QStringLiteral("Server-Error");
    // Reached for codes below 100 or above 599; 600 is logged and returned as "600", so the status
    // line still has some text after the code.
    qCritical() << "Unexpected m_value:" << m_value;
    return QString::number(m_value);
}
