#pragma once

// The three identifiers of the Firebase project that clients need to receive push notifications.

#include <QString>

class FirebaseOptions
{
public:
    FirebaseOptions() = default;
    FirebaseOptions(const QString &projectId, const QString &applicationId, const QString &apiKey);

    const QString &projectId() const { return m_projectId; }
    const QString &applicationId() const { return m_applicationId; }
    const QString &apiKey() const { return m_apiKey; }

    // The API key appears only by its length.
    QString toString() const;

    friend bool operator==(const FirebaseOptions &, const FirebaseOptions &) = default;

private:
    QString m_projectId;
    QString m_applicationId;
    QString m_apiKey;
};
