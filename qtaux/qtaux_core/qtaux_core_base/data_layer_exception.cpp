#include "data_layer_exception.h"

DataLayerException::DataLayerException(const QString &where, const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
    , m_where(where)
{
}

QString DataLayerException::toString() const
{
    return QStringLiteral("DataLayerException at ") + m_where + QStringLiteral(" - ") + QString::fromUtf8(what());
}
