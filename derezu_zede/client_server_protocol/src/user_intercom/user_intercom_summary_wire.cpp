/*
 * Flattens intercom summaries into message elements and rebuilds them. The list functions call the
 * single-summary ones once per entry, so both share one layout.
 */
#include "user_intercom_summary_wire.h"

#include <QStringList>

namespace client_server_protocol {

// The order of the appends is the wire format: it has to match the order of the reads in read(),
// since the four lists have the same type and a swap would go unnoticed.
void UserIntercomSummaryWire::write(ArgList &args, const UserIntercomSummary &summary)
{
    args.appendInt64(summary.userId());
    args.appendInt64List(summary.roomIdsToReceiveAudioFrom().values());
    args.appendInt64List(summary.roomIdsToStreamAudioTo().values());
    args.appendInt64List(summary.roomIdsToReceiveCameraFrom().values());
    args.appendInt64List(summary.roomIdsToStreamCameraTo().values());
}

UserIntercomSummary UserIntercomSummaryWire::read(ArgReader &reader)
{
    // Braced initialisation keeps the reads in wire order.
    return UserIntercomSummary{reader.readInt64(), FlatSet<qint64>(reader.readInt64List()),
                               FlatSet<qint64>(reader.readInt64List()), FlatSet<qint64>(reader.readInt64List()),
                               FlatSet<qint64>(reader.readInt64List())};
}

void UserIntercomSummaryListWire::write(ArgList &args, const QList<UserIntercomSummary> &summaries)
{
    for (const UserIntercomSummary &summary : summaries)
        UserIntercomSummaryWire::write(args, summary);
}

QList<UserIntercomSummary> UserIntercomSummaryListWire::read(ArgReader &reader)
{
    // No count is sent, so the elements left give the size: 10 left reserve room for 10 / 5 = 2
    // summaries. The reservation only saves reallocations; the loop itself runs until hasNext() is
    // false.
    QList<UserIntercomSummary> summaries;
    if (reader.hasNext())
        summaries.reserve((reader.args().size() - reader.position()) / UserIntercomSummaryWire::elementCount);
    while (reader.hasNext())
        summaries.append(UserIntercomSummaryWire::read(reader));
    return summaries;
}

QString UserIntercomSummaryListWire::text(const QList<UserIntercomSummary> &summaries)
{
    QStringList texts;
    texts.reserve(summaries.size());
    for (const UserIntercomSummary &summary : summaries)
        texts.append(summary.toString());
    return QLatin1Char('{') + texts.join(QLatin1String(", ")) + QLatin1Char('}');
}

} // namespace client_server_protocol
