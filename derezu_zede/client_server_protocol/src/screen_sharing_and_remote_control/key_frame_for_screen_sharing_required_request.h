/*
 * Pairs a viewer's request for a key frame with its response. The request names the room and the
 * publisher, since the room alone does not say whose screen is meant.
 */
#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// A viewer asks the publisher of a shared screen for a key frame.
class KeyFrameForScreenSharingRequiredRequest : public Request
{
// Both ids default to -1, so a request that was never filled in does not name id 0.
#define KeyFrameForScreenSharingRequiredRequest_FIELDS(F)                                                              \
    F(qint64, roomId, {-1}, Value)                                                                                     \
    F(qint64, screenPublisherUserId, {-1}, Value)
    TESMAR_REQUEST_FIELDS(KeyFrameForScreenSharingRequiredRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(KeyFrameForScreenSharingRequiredRequest)

class KeyFrameForScreenSharingRequiredResponse : public Response
{
// No fields of its own: the viewer gets the outcome only, not the key frame.
#define KeyFrameForScreenSharingRequiredResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(KeyFrameForScreenSharingRequiredResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(KeyFrameForScreenSharingRequiredResponse)

} // namespace client_server_protocol
