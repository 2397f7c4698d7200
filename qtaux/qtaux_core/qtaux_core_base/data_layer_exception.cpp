/*
 * Keeps a failure's place and result code beside its message; the runtime_error base holds the
 * message as UTF-8 bytes, which is why toString decodes what() from UTF-8.
 */
#include "data_layer_exception.h"

DataLayerException::DataLayerException(const QString &where, const QString &message, qint32 resultCode)
    : std::runtime_error(message.toUtf8().toStdString())
    , m_where(where)
    , m_resultCode(resultCode)
{
}

DataLayerException DataLayerException::at(const char *function, int line, const QString &message, qint32 resultCode)
{
    // function is read as Latin-1, so "A::b" and 81 give "A::b:81".
    return DataLayerException(QLatin1String(function) + QLatin1Char(':') + QString::number(line), message,
                              resultCode);
}

QString DataLayerException::toString() const
{
    return QStringLiteral("DataLayerException at ") + m_where + QStringLiteral(" - ") + QString::fromUtf8(what());
}
