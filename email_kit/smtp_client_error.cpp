/*
 * Turns the numeric outcome of a mail into a name for logs and a text for answers, and registers
 * the type with Qt's meta-type system, which queued signal deliveries rely on.
 */
#include "smtp_client_error.h"

namespace {

const int registeredMetaType = qRegisterMetaType<SmtpClientError>("SmtpClientError");

} // namespace

// Stores the number unchecked: fromInt(7) is accepted, and only name() and errorText() reveal that
// 7 is not in the enumeration.
SmtpClientError SmtpClientError::fromInt(int value)
{
    SmtpClientError error;
    error.m_value = value;
    return error;
}

QString SmtpClientError::name() const
{
    Q_UNUSED(registeredMetaType);
    switch (m_value) {
    case NoError:
        return QStringLiteral("NoError");
    case ConnectionError:
        return QStringLiteral("ConnectionError");
    case AuthError:
        return QStringLiteral("AuthError");
    case SmtpServerError:
        return QStringLiteral("SmtpServerError");
    case InconsistentStateError:
        return QStringLiteral("InconsistentStateError");
    }
    qCritical() << "Unexpected SmtpClientError::m_value:" << m_value;
    return QStringLiteral("Unknown(%1)").arg(m_value);
}

QString SmtpClientError::errorText() const
{
    switch (m_value) {
    case NoError:
        return QString();
    case ConnectionError:
        return QStringLiteral("Connection to SMTP server failed");
    case AuthError:
        return QStringLiteral("Authentication to SMTP server failed");
    case SmtpServerError:
        return QStringLiteral("SMTP server internal error occurred");
    case InconsistentStateError:
        return QStringLiteral("Inconsistent state error");
    }
    // Unlike name(), this path writes nothing to the log.
    return QStringLiteral("Unhandled case: ") + QString::number(m_value);
}

QDebug operator<<(QDebug debug, const SmtpClientError &error)
{
    // Puts the caller's quoting and spacing back on return, since noquote() and nospace() change
    // the shared stream.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "SmtpClientError::" << error.name();
    return debug;
}
