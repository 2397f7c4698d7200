#pragma once

// The echo switches of one user session: the server sends the session's own voice, screen or video back to it.

#include <QByteArray>
#include <QString>

class UserSessionDiagnosticSettings
{
public:
    // The null settings, every switch off.
    UserSessionDiagnosticSettings() = default;
    UserSessionDiagnosticSettings(bool isVoiceEchoEnabled, bool isScreenSharingEchoEnabled, bool isVideoEchoEnabled);

    bool isNull() const { return m_isNull; }
    bool isVoiceEchoEnabled() const { return m_isVoiceEchoEnabled; }
    bool isScreenSharingEchoEnabled() const { return m_isScreenSharingEchoEnabled; }
    bool isVideoEchoEnabled() const { return m_isVideoEchoEnabled; }

    // The null flag takes part: null settings differ from non-null ones with the same switches.
    friend bool operator==(const UserSessionDiagnosticSettings &, const UserSessionDiagnosticSettings &) = default;

    // Three Bools: voice, screen sharing, video. The null flag is not written.
    QByteArray toByteArray() const;
    // A missing third switch reads as off; unreadable bytes (empty ones too) log one critical line and give null.
    static UserSessionDiagnosticSettings fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isVoiceEchoEnabled = false;
    bool m_isScreenSharingEchoEnabled = false;
    bool m_isVideoEchoEnabled = false;
};
