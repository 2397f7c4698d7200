/*
 * Supplies the default switches for the web API and the browser client, both on, and converts a
 * record to bytes and back. Both directions handle the API flag first, as the bytes carry no
 * labels.
 */
#include "web_client_options.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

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
    // This mirrors toByteArray(), which writes a null record as empty bytes, so null survives the
    // round trip without an error being logged.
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

TESMAR_VALUE_TO_STRING_FROM_FIELDS(WebClientOptions)
