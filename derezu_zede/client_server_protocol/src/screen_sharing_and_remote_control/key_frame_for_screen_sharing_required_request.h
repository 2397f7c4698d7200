#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// A viewer asks the publisher of a shared screen for a key frame.
class KeyFrameForScreenSharingRequiredRequest : public Request
{
public:
    KeyFrameForScreenSharingRequiredRequest(); // the null request: ids -1
    KeyFrameForScreenSharingRequiredRequest(quint32 requestId, qint64 roomId, qint64 screenPublisherUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 screenPublisherUserId() const { return m_screenPublisherUserId; }

    static KeyFrameForScreenSharingRequiredRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = -1;
    qint64 m_screenPublisherUserId = -1;
};

TESMAR_NETWORK_MESSAGE_CLASS(KeyFrameForScreenSharingRequiredRequest)

class KeyFrameForScreenSharingRequiredResponse : public Response
{
public:
    KeyFrameForScreenSharingRequiredResponse(); // the null response
    KeyFrameForScreenSharingRequiredResponse(quint32 requestId, const ResponseError &error);

    static KeyFrameForScreenSharingRequiredResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(KeyFrameForScreenSharingRequiredResponse)

} // namespace client_server_protocol
