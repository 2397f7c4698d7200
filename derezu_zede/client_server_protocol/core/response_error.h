#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace client_server_protocol {

// What a response says about the failure of its request: code 0 for none, 1 for an error, and a text.
class ResponseError
{
public:
    // No error.
    ResponseError() = default;
    // An error (code 1) with the text, also when the text is empty.
    explicit ResponseError(const QString &errorText);

    qint8 errorCode() const { return m_errorCode; }
    const QString &errorText() const { return m_errorText; }

    // Empty for code 0; otherwise the ArgList of an Int8 code and a String text.
    QByteArray toByteArray() const;
    // Never fails: empty bytes give no error; bytes that cannot be read give an error with a generic text
    // (and one critical line), so a failure is never mistaken for success.
    static ResponseError fromByteArray(const QByteArray &serializedResponseError);

    QString toString() const;

    friend bool operator==(const ResponseError &a, const ResponseError &b)
    {
        return a.m_errorCode == b.m_errorCode && a.m_errorText == b.m_errorText;
    }

    // The text of an error whose bytes could not be read.
    static QString unreadableErrorText();

    // The failure of a request whose writes the database could not keep (a full disk, an I/O error): nothing of it
    // was stored, and the client may try again later.
    static ResponseError storageFailure();
    bool isStorageFailure() const;

    // A login refused without a password check while failed logins pause it. Framed clients are answered as for a
    // wrong password, which they know; the web API tells its caller to wait.
    static ResponseError loginsPaused();
    bool isLoginsPaused() const;

private:
    ResponseError(qint8 errorCode, const QString &errorText);

    qint8 m_errorCode = 0;
    QString m_errorText;
};

} // namespace client_server_protocol
