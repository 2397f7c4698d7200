#pragma once

// The echo switches of one user session: the server sends the session's own voice, screen or video back to it.

#include "value_fields.h"

#include <QByteArray>
#include <QString>

// The null settings have every switch off.
class UserSessionDiagnosticSettings
{
#define UserSessionDiagnosticSettings_FIELDS(F)                                                                        \
    F(bool, isVoiceEchoEnabled, {}, Value)                                                                             \
    F(bool, isScreenSharingEchoEnabled, {}, Value)                                                                     \
    F(bool, isVideoEchoEnabled, {}, Value)
    TESMAR_VALUE_FIELDS(UserSessionDiagnosticSettings)

public:
    // The null flag takes part: null settings differ from non-null ones with the same switches.
    friend bool operator==(const UserSessionDiagnosticSettings &, const UserSessionDiagnosticSettings &) = default;

    // Three Bools: voice, screen sharing, video. The null flag is not written.
    QByteArray toByteArray() const;
    // A missing third switch reads as off; unreadable bytes (empty ones too) log one critical line and give null.
    static UserSessionDiagnosticSettings fromByteArray(const QByteArray &bytes);
};
