/*
 * Converts the Android push settings to and from a positional list of strings. Values are matched
 * by position alone, so writer and reader must go through the same seven fields in the same order.
 * The iOS record has no fields and adds nothing to its text builder.
 */
#include "custom_push_options.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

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
    // Checked once after the last read and before a value is used: an array that ends early gives
    // the null record, not one filled in part.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return CustomPushOptionsForAndroid();
    }
    return CustomPushOptionsForAndroid(projectId, applicationId, apiKey, privateKeyId, privateKey, clientEmail,
                                       tokenUri);
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(CustomPushOptionsForAndroid)

QString CustomPushOptionsForIOS::toString() const
{
    return ToStringBuilder(QStringLiteral("CustomPushOptionsForIOS")).toString();
}
