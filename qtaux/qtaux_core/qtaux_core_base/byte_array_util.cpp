#include "byte_array_util.h"

#include <QByteArrayView>
#include <QDebug>

bool ByteArrayUtil::fromHex(const QByteArray &hexEncoded, QByteArray *result)
{
    if (hexEncoded.size() % 2 != 0) {
        qCritical() << "Wrong hexEncoded arg:" << hexEncoded;
        return false;
    }
    QByteArray decoded(hexEncoded.size() / 2, Qt::Uninitialized);
    const char *hex = hexEncoded.constData();
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        bool ok = false;
        // Qt's number conversion on each pair, so its rules (a leading "+", surrounding blanks) hold here too.
        const ushort number = QByteArrayView(hex + 2 * i, 2).toUShort(&ok, 16);
        if (!ok) {
            qCritical() << "Wrong hexEncoded arg:" << hexEncoded;
            return false;
        }
        decoded[i] = static_cast<char>(number & 0xFF);
    }
    *result = decoded;
    return true;
}
