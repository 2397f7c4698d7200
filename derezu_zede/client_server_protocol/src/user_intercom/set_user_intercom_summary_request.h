#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the intercom summary of the requesting session: the rooms it listens in, talks to, watches camera video in
// and streams camera video to. It names no user: the summary is always the sender's own.
class SetUserIntercomSummaryRequest : public Request
{
public:
    SetUserIntercomSummaryRequest(); // the null request
    SetUserIntercomSummaryRequest(quint32 requestId, const FlatSet<qint64> &listenInRoomIds,
                                  const FlatSet<qint64> &talkToRoomIds, const FlatSet<qint64> &watchVideoInRoomIds,
                                  const FlatSet<qint64> &streamVideoToRoomIds);

    const FlatSet<qint64> &listenInRoomIds() const { return m_listenInRoomIds; }
    const FlatSet<qint64> &talkToRoomIds() const { return m_talkToRoomIds; }
    const FlatSet<qint64> &watchVideoInRoomIds() const { return m_watchVideoInRoomIds; }
    const FlatSet<qint64> &streamVideoToRoomIds() const { return m_streamVideoToRoomIds; }

    static SetUserIntercomSummaryRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    FlatSet<qint64> m_listenInRoomIds;
    FlatSet<qint64> m_talkToRoomIds;
    FlatSet<qint64> m_watchVideoInRoomIds;
    FlatSet<qint64> m_streamVideoToRoomIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserIntercomSummaryRequest)

// Confirms the new summary, or tells why it is not taken.
class SetUserIntercomSummaryResponse : public Response
{
public:
    SetUserIntercomSummaryResponse(); // the null response
    SetUserIntercomSummaryResponse(quint32 requestId, const ResponseError &error);

    static SetUserIntercomSummaryResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserIntercomSummaryResponse)

} // namespace client_server_protocol
