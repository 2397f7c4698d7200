#pragma once

#include "network_message_class.h"
#include "response.h"
#include "start_call_error.h"

#include <QMap>

namespace client_server_protocol {

// Answers a started call with what became of each callee, by callee user id. It carries no error on the wire.
class StartCallResponse : public Response
{
public:
    StartCallResponse(); // the null response: an empty map
    StartCallResponse(quint32 requestId, const QMap<qint64, StartCallError> &startCallErrors);

    const QMap<qint64, StartCallError> &startCallErrors() const { return m_startCallErrors; }

    static StartCallResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QMap<qint64, StartCallError> m_startCallErrors;
};

TESMAR_NETWORK_MESSAGE_CLASS(StartCallResponse)

} // namespace client_server_protocol
