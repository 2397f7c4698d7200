#include "web_client_options.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

WebClientOptions::WebClientOptions(bool isWebApiEnabled, bool isWebClientEnabled)
    : m_isNull(false)
    , m_isWebApiEnabled(isWebApiEnabled)
    , m_isWebClientEnabled(isWebClientEnabled)
{
}

const WebClientOptions &WebClientOptions::defaultOptions()
{
    static const WebClientOptions options(true, true);
    return options;
}

QByteArray WebClientOptions::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    ArgList args;
    args.appendBool(m_isWebApiEnabled);
    args.appendBool(m_isWebClientEnabled);
    return args.toByteArray();
}

WebClientOptions WebClientOptions::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return WebClientOptions();
    ArgReader reader(bytes);
    const bool isWebApiEnabled = reader.readBool();
    const bool isWebClientEnabled = reader.readBool();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return WebClientOptions();
    }
    return WebClientOptions(isWebApiEnabled, isWebClientEnabled);
}

QString WebClientOptions::toString() const
{
    ToStringBuilder builder(QStringLiteral("WebClientOptions"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addBool(QStringLiteral("m_isWebApiEnabled"), m_isWebApiEnabled);
    builder.addBool(QStringLiteral("m_isWebClientEnabled"), m_isWebClientEnabled);
    return builder.toString();
}
