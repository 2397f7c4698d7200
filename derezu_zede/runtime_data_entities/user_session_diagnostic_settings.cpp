#include "user_session_diagnostic_settings.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

UserSessionDiagnosticSettings::UserSessionDiagnosticSettings(bool isVoiceEchoEnabled, bool isScreenSharingEchoEnabled,
                                                             bool isVideoEchoEnabled)
    : m_isNull(false)
    , m_isVoiceEchoEnabled(isVoiceEchoEnabled)
    , m_isScreenSharingEchoEnabled(isScreenSharingEchoEnabled)
    , m_isVideoEchoEnabled(isVideoEchoEnabled)
{
}

QByteArray UserSessionDiagnosticSettings::toByteArray() const
{
    ArgList args;
    args.appendBool(m_isVoiceEchoEnabled);
    args.appendBool(m_isScreenSharingEchoEnabled);
    args.appendBool(m_isVideoEchoEnabled);
    return args.toByteArray();
}

UserSessionDiagnosticSettings UserSessionDiagnosticSettings::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    const bool isVoiceEchoEnabled = reader.readBool();
    const bool isScreenSharingEchoEnabled = reader.readBool();
    // Older clients send only the first two switches.
    const bool isVideoEchoEnabled = reader.hasNext() ? reader.readBool() : false;
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return UserSessionDiagnosticSettings();
    }
    return UserSessionDiagnosticSettings(isVoiceEchoEnabled, isScreenSharingEchoEnabled, isVideoEchoEnabled);
}

QString UserSessionDiagnosticSettings::toString() const
{
    static const QString className = QStringLiteral("UserSessionDiagnosticSettings");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addBool(QStringLiteral("m_isVoiceEchoEnabled"), m_isVoiceEchoEnabled);
    builder.addBool(QStringLiteral("m_isScreenSharingEchoEnabled"), m_isScreenSharingEchoEnabled);
    builder.addBool(QStringLiteral("m_isVideoEchoEnabled"), m_isVideoEchoEnabled);
    return builder.toString();
}
