#pragma once

#include "network_message.h"

#include <QtGlobal>

#include <atomic>

namespace client_server_protocol {

// A message that expects a response: it adds the 32-bit id the response will carry back.
class Request : public NetworkMessage
{
public:
    bool isRequest() const override;
    bool isResponse() const override;
    QString toString() const override;

    quint32 requestId() const { return m_requestId; }

    // The next id of the process-wide counter, for requests the server builds itself: 1, 2, 3, ... and after
    // 4294967295 on from 0. Safe on any thread.
    static quint32 nextRequestId();
    // One step of such a counter: the value before adding 1.
    static quint32 takeNextId(std::atomic<quint32> *counter);

protected:
    // The null request.
    explicit Request(NetworkMessageType type);
    Request(NetworkMessageType type, quint32 requestId);

private:
    quint32 m_requestId = 0;
};

} // namespace client_server_protocol
