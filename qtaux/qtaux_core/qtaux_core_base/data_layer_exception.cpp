#include "data_layer_exception.h"

DataLayerException::DataLayerException(const QString &where, const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
    , m_where(where)
{
}

DataLayerException DataLayerException::at(const char *function, int line, const QString &message)
{
    return DataLayerException(QLatin1String(function) + QLatin1Char(':') + QString::number(line), message);
}

QString DataLayerException::toString() const
{
    return QStringLiteral("DataLayerException at ") + m_where + QStringLiteral(" - ") + QString::fromUtf8(what());
}
