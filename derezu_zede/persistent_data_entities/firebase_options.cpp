#include "firebase_options.h"

#include "to_string_builder.h"

FirebaseOptions::FirebaseOptions(const QString &projectId, const QString &applicationId, const QString &apiKey)
    : m_projectId(projectId)
    , m_applicationId(applicationId)
    , m_apiKey(apiKey)
{
}

QString FirebaseOptions::toString() const
{
    ToStringBuilder builder(QStringLiteral("FirebaseOptions"));
    builder.add(QStringLiteral("m_projectId"), m_projectId);
    builder.add(QStringLiteral("m_applicationId"), m_applicationId);
    builder.add(QStringLiteral("m_apiKey.size()"), QString::number(m_apiKey.size()));
    return builder.toString();
}
