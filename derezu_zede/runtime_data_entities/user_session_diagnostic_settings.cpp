/*
 * Converts the three echo switches of a session to and from bytes and generates their text form.
 * The switches carry no keys, so their position alone identifies them and both methods must keep
 * the same order.
 */
#include "user_session_diagnostic_settings.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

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
    // Checked before any switch is used, so a failed read gives null settings and not a mix of
    // read and default values.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return UserSessionDiagnosticSettings();
    }
    return UserSessionDiagnosticSettings(isVoiceEchoEnabled, isScreenSharingEchoEnabled, isVideoEchoEnabled);
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(UserSessionDiagnosticSettings)
