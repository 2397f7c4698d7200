#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// A frame of a shared screen from its publisher, for the room; the server never looks into the frame.
class SendScreenVideoFrameRequest : public Request
{
public:
    SendScreenVideoFrameRequest(); // the null request: room -1
    SendScreenVideoFrameRequest(quint32 requestId, qint64 roomId, const QByteArray &screenVideoFrameData);

    qint64 roomId() const { return m_roomId; }
    const QByteArray &screenVideoFrameData() const { return m_screenVideoFrameData; }

    static SendScreenVideoFrameRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = -1;
    QByteArray m_screenVideoFrameData;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendScreenVideoFrameRequest)

class SendScreenVideoFrameResponse : public Response
{
public:
    SendScreenVideoFrameResponse(); // the null response
    SendScreenVideoFrameResponse(quint32 requestId, const ResponseError &error);

    static SendScreenVideoFrameResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SendScreenVideoFrameResponse)

} // namespace client_server_protocol
