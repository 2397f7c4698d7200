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
#define SetUserIntercomSummaryRequest_FIELDS(F)                                                                        \
    F(FlatSet<qint64>, listenInRoomIds, {}, Value)                                                                     \
    F(FlatSet<qint64>, talkToRoomIds, {}, Value)                                                                       \
    F(FlatSet<qint64>, watchVideoInRoomIds, {}, Value)                                                                 \
    F(FlatSet<qint64>, streamVideoToRoomIds, {}, Value)
    TESMAR_REQUEST_FIELDS(SetUserIntercomSummaryRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserIntercomSummaryRequest)
TESMAR_ERROR_RESPONSE(SetUserIntercomSummaryRequest, SetUserIntercomSummaryResponse)

// Confirms the new summary, or tells why it is not taken.
class SetUserIntercomSummaryResponse : public Response
{
#define SetUserIntercomSummaryResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetUserIntercomSummaryResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserIntercomSummaryResponse)

} // namespace client_server_protocol
