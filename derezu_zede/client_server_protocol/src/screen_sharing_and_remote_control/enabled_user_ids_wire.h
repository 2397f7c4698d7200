#pragma once

// The users granted remote control travel as an Int64List, read into a set (ascending, without repeats), and
// print as the ids in square brackets: [3,7], or [] for none.

#include "message_wires.h"

#include <QStringList>

namespace client_server_protocol {

struct EnabledUserIdsWire : MessageWire<FlatSet<qint64>> {
    static QString text(const FlatSet<qint64> &value)
    {
        QStringList ids;
        ids.reserve(value.values().size());
        for (const qint64 id : value.values())
            ids.append(QString::number(id));
        return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
    }
};

} // namespace client_server_protocol
