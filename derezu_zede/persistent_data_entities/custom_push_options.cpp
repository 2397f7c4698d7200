#include "custom_push_options.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

CustomPushOptionsForAndroid::CustomPushOptionsForAndroid(const QString &projectId, const QString &applicationId,
                                                         const QString &apiKey, const QString &privateKeyId,
                                                         const QString &privateKey, const QString &clientEmail,
                                                         const QString &tokenUri)
    : m_isNull(false)
    , m_projectId(projectId)
    , m_applicationId(applicationId)
    , m_apiKey(apiKey)
    , m_privateKeyId(privateKeyId)
    , m_privateKey(privateKey)
    , m_clientEmail(clientEmail)
    , m_tokenUri(tokenUri)
{
}

QByteArray CustomPushOptionsForAndroid::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    ArgList args;
    args.appendString(m_projectId);
    args.appendString(m_applicationId);
    args.appendString(m_apiKey);
    args.appendString(m_privateKeyId);
    args.appendString(m_privateKey);
    args.appendString(m_clientEmail);
    args.appendString(m_tokenUri);
    return args.toByteArray();
}

CustomPushOptionsForAndroid CustomPushOptionsForAndroid::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return CustomPushOptionsForAndroid();
    ArgReader reader(bytes);
    const QString projectId = reader.readString();
    const QString applicationId = reader.readString();
    const QString apiKey = reader.readString();
    const QString privateKeyId = reader.readString();
    const QString privateKey = reader.readString();
    const QString clientEmail = reader.readString();
    const QString tokenUri = reader.readString();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return CustomPushOptionsForAndroid();
    }
    return CustomPushOptionsForAndroid(projectId, applicationId, apiKey, privateKeyId, privateKey, clientEmail,
                                       tokenUri);
}

QString CustomPushOptionsForAndroid::toString() const
{
    ToStringBuilder builder(QStringLiteral("CustomPushOptionsForAndroid"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_projectId"), m_projectId);
    builder.add(QStringLiteral("m_applicationId"), m_applicationId);
    builder.add(QStringLiteral("m_apiKey.size()"), QString::number(m_apiKey.size()));
    builder.add(QStringLiteral("m_privateKeyId.size()"), QString::number(m_privateKeyId.size()));
    builder.add(QStringLiteral("m_privateKey.size()"), QString::number(m_privateKey.size()));
    builder.add(QStringLiteral("m_clientEmail"), m_clientEmail);
    builder.add(QStringLiteral("m_tokenUri"), m_tokenUri);
    return builder.toString();
}

QString CustomPushOptionsForIOS::toString() const
{
    return ToStringBuilder(QStringLiteral("CustomPushOptionsForIOS")).toString();
}
