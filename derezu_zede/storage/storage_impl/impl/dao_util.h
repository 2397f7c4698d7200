#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace storage_impl {

class DaoContext;

// Helpers shared by the data-access objects.
class DaoUtil
{
public:
    // The ids as decimal numbers joined by "," without blanks: the list of an "IN (" clause. Numbers only,
    // so nothing from outside can change the statement.
    static QString joinIds(const QList<qint64> &ids);

    // SHA-1 (20 raw bytes) over the numbers, each as 8 bytes little-endian, in list order.
    static QByteArray sha1OfInt64s(const QList<qint64> &values);

    // Runs a one-off statement whose rows are (id, last modified) pairs and returns the SHA-1 over them.
    static QByteArray idAndLastModifiedChecksum(DaoContext *context, const QString &sql);
};

} // namespace storage_impl
