#include "request_handler.h"

#include "answer_place.h"
#include "data_layer_exception.h"
#include "request.h"
#include "request_dispatch.h"
#include "response.h"
#include "self_owned_objects.h"
#include "server_error_event.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "tsan_annotations.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QMetaMethod>

RequestHandler::RequestHandler()
{
    SelfOwnedObjects::add(this);
}

// An answer's place not filled by now is given up with it.
RequestHandler::~RequestHandler()
{
    SelfOwnedObjects::remove(this);
}

void RequestHandler::initialize(qint64 userId, ZureduDovado *server, const QByteArray &connectionId,
                                const QByteArray &userSessionId)
{
    m_userId = userId;
    m_server = server;
    m_connectionId = connectionId;
    m_userSessionId = userSessionId;
    m_credential.userId = userId;
    m_credential.userSessionId = userSessionId;
}

void RequestHandler::setRequest(const client_server_protocol::Request &request)
{
    m_requestType = request.type();
    m_requestId = request.requestId();
}

void RequestHandler::startAndDeleteLater()
{
    finalize(handle());
}

void RequestHandler::start()
{
    guard(this, [this] { startAndDeleteLater(); });
}

void RequestHandler::answerStorageFailure(const DataLayerException &exception)
{
    if (m_hasAnswered)
        return;
    qCritical().noquote() << "The database failed while a" << m_requestType.name()
                          << "request was handled; its writes are rolled back:" << exception.toString();
    answerFailure();
}

void RequestHandler::answerFailedWork()
{
    if (m_hasAnswered)
        return;
    qCritical().noquote() << "The work of a" << m_requestType.name()
                          << "request failed on the thread pool; it is answered as a storage failure";
    answerFailure();
}

void RequestHandler::answerFailure()
{
    const client_server_protocol::ResponseError failure = client_server_protocol::ResponseError::storageFailure();
    if (client_server_protocol::Response *form = failureResponse(failure)) {
        finalize(form);
        return;
    }
    // The request's answer carries no error: its sender learns of the failure in the general way, in the answer's
    // place when it has one.
    m_hasAnswered = true;
    if (m_answerPlace) {
        m_answerPlace->fill(QSharedPointer<const client_server_protocol::NetworkMessage>(
            new client_server_protocol::ServerErrorEvent(failure.errorText())));
        m_answerPlace.reset();
    } else {
        emit failedWithoutResponse(failure.errorText());
    }
    deleteLater();
}

client_server_protocol::Response *RequestHandler::failureResponse(
    const client_server_protocol::ResponseError &failure) const
{
    const QSharedPointer<client_server_protocol::Response> form =
        client_server_protocol::Response::createFailureResponse(m_requestType, m_requestId, failure);
    return form ? static_cast<client_server_protocol::Response *>(form->clone()) : nullptr;
}

bool RequestHandler::requesterStandsNow() const
{
    return m_credential.standsNow(m_server);
}

TcpConnection *RequestHandler::connection() const
{
    if (m_connectionId.isEmpty() || !m_server)
        return nullptr;
    return m_server->tcpConnectionPool()->findByConnectionId(m_connectionId);
}

void RequestHandler::keepMessageInFlightUntilDestroyed()
{
    if (TcpConnection *connection = this->connection())
        connection->keepMessageInFlightUntilDestroyed(this);
}

void RequestHandler::takeAnswerPlace()
{
    if (TcpConnection *connection = this->connection())
        m_answerPlace = connection->takeAnswerPlace();
}

UserSession *RequestHandler::userSession() const
{
    if (m_userSessionId.isEmpty() || !m_server)
        return nullptr;
    return m_server->userSessionPool()->findByUserSessionId(m_userSessionId);
}

QHostAddress RequestHandler::peerAddress() const
{
    if (TcpConnection *connection = this->connection())
        return connection->peerAddress();
    return m_peerAddress;
}

client_server_protocol::Response *RequestHandler::handle()
{
    qCritical("Not implemented");
    return nullptr;
}

void RequestHandler::finalize(client_server_protocol::Response *response)
{
    // An answer may have been made by a task on another thread (which released it).
    TsanAnnotations::acquire(response);
    // A handler whose work failed has answered already; what its work still brings is dropped.
    if (m_hasAnswered) {
        delete response;
        return;
    }
    m_hasAnswered = true;
    if (response && m_answerPlace) {
        m_answerPlace->fill(QSharedPointer<const client_server_protocol::NetworkMessage>(response));
        m_answerPlace.reset();
    } else if (response) {
        // Nobody may be left to take it (the connection closed while the handler worked): then it is released here.
        if (isSignalConnected(QMetaMethod::fromSignal(&RequestHandler::responseCreated)))
            emit responseCreated(response);
        else
            delete response;
    } else {
        qCritical("response == nullptr");
    }
    deleteLater();
}

bool RequestHandler::admitLogLine() const
{
    return admitRequesterLine(m_userId, m_userId == -1 ? peerAddress() : QHostAddress(), m_requestType);
}
