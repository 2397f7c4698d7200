/*
 * Turns the error of a response into bytes and back, and makes the fixed errors that other code
 * recognises. Success is written as no bytes at all, so reading takes empty input as success and
 * turns unreadable input into an error with code 1. The fixed errors share that code 1 and are
 * told apart by their text alone.
 */
#include "response_error.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "args_log_text.h"
#include "decoding_log.h"
#include "to_string_builder.h"

#include <QDebug>

namespace client_server_protocol {

ResponseError::ResponseError(const QString &errorText)
    : m_errorCode(1)
    , m_errorText(errorText)
{
}

ResponseError::ResponseError(qint8 errorCode, const QString &errorText)
    : m_errorCode(errorCode)
    , m_errorText(errorText)
{
}

QString ResponseError::unreadableErrorText()
{
    return QStringLiteral("The error of the response could not be read.");
}

ResponseError ResponseError::storageFailure()
{
    return ResponseError(QStringLiteral("The server could not store its data, so the request was not carried out. "
                                        "Try again later."));
}

bool ResponseError::isStorageFailure() const
{
    // Code and text both travel in the byte form, so the test also holds for an error that was
    // read back from bytes. It compares the whole text: a peer built with another wording would
    // not be recognised.
    return *this == storageFailure();
}

ResponseError ResponseError::loginsPaused()
{
    return ResponseError(QStringLiteral("Too many failed logins: logins are paused for a while."));
}

bool ResponseError::isLoginsPaused() const
{
    return *this == loginsPaused();
}

QByteArray ResponseError::toByteArray() const
{
    // Only the code decides: an error read as code 0 with a text is written back as empty bytes,
    // without the text.
    if (m_errorCode == 0)
        return QByteArray();
    ArgList args;
    args.appendInt8(m_errorCode);
    args.appendString(m_errorText);
    return args.toByteArray();
}

ResponseError ResponseError::fromByteArray(const QByteArray &serializedResponseError)
{
    if (serializedResponseError.isEmpty())
        return ResponseError();

    ArgList args;
    if (!ArgList::fromByteArray(serializedResponseError, &args)) {
        // The limiter decides only about the log line; the error is returned either way.
        if (client_server_protocol_impl::admitDecodingLine())
            qCritical() << "Invalid serializedResponseError";
        return ResponseError(unreadableErrorText());
    }

    ArgReader reader(args);
    // The reads must keep the order in which toByteArray appends: the code, then the text. One
    // hasError check after both covers either read failing, and the two values must not be used
    // before it.
    const qint8 errorCode = reader.readInt8();
    const QString errorText = reader.readString();
    if (reader.hasError()) {
        // The error text may quote user input: the list is logged by element types and sizes only.
        if (client_server_protocol_impl::admitDecodingLine())
            qCritical().noquote() << "Wrong args; it="
                                  << QStringLiteral("ArgReader[m_args=") + argsLogText(args)
                    + QStringLiteral(", m_errorText=") + reader.errorText() + QLatin1Char(']');
        return ResponseError(unreadableErrorText());
    }
    return ResponseError(errorCode, errorText);
}

QString ResponseError::toString() const
{
    ToStringBuilder builder(QStringLiteral("ResponseError"));
    builder.add(QStringLiteral("m_errorCode"), QString::number(m_errorCode));
    builder.add(QStringLiteral("m_errorText"), m_errorText);
    return builder.toString();
}

} // namespace client_server_protocol
