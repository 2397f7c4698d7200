#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

// The outcome of one mail, as SmtpClient::mailMessageSendingFinished reports it.
class SmtpClientError
{
public:
    enum Value {
        NoError = 0,
        ConnectionError = 1,
        AuthError = 2,
        SmtpServerError = 3,
        InconsistentStateError = 4,
    };

    SmtpClientError() = default;
    SmtpClientError(Value value) : m_value(value) {}
    static SmtpClientError fromInt(int value);

    int toInt() const { return m_value; }
    // "Unknown(n)" with one critical line for a value outside the table.
    QString name() const;
    // The text the request handlers answer with; empty for NoError.
    QString errorText() const;

    friend bool operator==(const SmtpClientError &a, const SmtpClientError &b) { return a.m_value == b.m_value; }

private:
    int m_value = NoError;
};

QDebug operator<<(QDebug debug, const SmtpClientError &error);

Q_DECLARE_METATYPE(SmtpClientError)
