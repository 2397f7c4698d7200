#pragma once

// How intercom summaries travel: flat, five elements each, the user id (Int64) and then the four room id sets as
// Int64Lists in ascending order: hear, speak, watch camera video, stream camera video. A received set is sorted and
// cleared of repeats; a summary read from the wire is never null.

#include "message_wires.h"
#include "user_intercom_summary.h"

#include <QList>
#include <QString>

namespace client_server_protocol {

struct UserIntercomSummaryWire {
    static constexpr int elementCount = 5;
    static void write(ArgList &args, const UserIntercomSummary &summary);
    static UserIntercomSummary read(ArgReader &reader);
    static QString text(const UserIntercomSummary &summary) { return summary.toString(); }
};

// Summaries one after the other without a count: the list takes every element left, so it is always the last field
// of its message (and never an optional one). A last group that stops short or is mistyped fails the message.
struct UserIntercomSummaryListWire {
    static constexpr int elementCount = UserIntercomSummaryWire::elementCount;
    static void write(ArgList &args, const QList<UserIntercomSummary> &summaries);
    static QList<UserIntercomSummary> read(ArgReader &reader);
    // The summaries' texts joined by ", " in braces; "{}" for none.
    static QString text(const QList<UserIntercomSummary> &summaries);
};

} // namespace client_server_protocol
