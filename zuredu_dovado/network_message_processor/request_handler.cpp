#include "request_handler.h"

#include "answer_place.h"
#include "commit_gate.h"
#include "impl/permission_checker.h"
#include "impl/request_registry.h"
#include "data_layer_exception.h"
#include "pool_turns.h"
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
#include <QPointer>
#include <QTimer>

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

void RequestHandler::setRule(const network_message_processor_impl::RequestRegistration *row,
                             const client_server_protocol::Request &request)
{
    m_row = row;
    m_judgedRequest.reset(static_cast<client_server_protocol::Request *>(request.clone()));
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
    // The request's answer carries no error: its sender learns of the failure in the general way.
    answerWithErrorText(failure.errorText());
}

void RequestHandler::answerWithErrorText(const QString &text)
{
    m_hasAnswered = true;
    if (m_answerPlace) {
        m_answerPlace->fill(QSharedPointer<const client_server_protocol::NetworkMessage>(
            new client_server_protocol::ServerErrorEvent(text)));
        m_answerPlace.reset();
    } else {
        emit failedWithoutResponse(text);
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

RequestDispatch RequestHandler::judgeNow() const
{
    RequestDispatch judged;
    judged.outcome = RequestDispatch::Handler;
    if (!m_credential.standsNow(m_server)) {
        judged.outcome = RequestDispatch::LoginRequired;
        return judged;
    }
    // A request served before login has no rule, nor has one made outside the registry's rows.
    if (m_credential.userId < 0 || !m_row || !m_row->rule || !m_judgedRequest)
        return judged;
    const network_message_processor_impl::RuleVerdict verdict =
        network_message_processor_impl::PermissionChecker(m_credential.userId, m_credential.userSessionId, m_server)
            .judge(m_row, *m_judgedRequest);
    if (verdict.isGranted())
        return judged;
    judged.outcome = RequestDispatch::Refused;
    judged.permission = verdict.permission;
    judged.wording = verdict.wording;
    judged.errorAnswer = m_row->errorAnswer;
    return judged;
}

bool RequestHandler::admitsContinuation()
{
    // An answered request has nothing left to do, nor has one whose refusal waits for its turn to settle: what its
    // work still brings is dropped.
    if (m_hasAnswered || m_isRefusalHeld)
        return false;
    const RequestDispatch judged = judgeNow();
    if (judged.outcome == RequestDispatch::Handler)
        return true;
    if (admitLogLine()) {
        qInfo().noquote() << "A" << m_requestType.name() << "request of userId=" << m_userId
                          << "goes no further: its requester no longer stands;"
                          << (judged.outcome == RequestDispatch::Refused ? judged.permission.toString()
                                                                         : QStringLiteral("no longer logged in"));
    }
    if (!CommitGate::isHolding()) {
        refuse(judged);
        return false;
    }
    // The verdict may rest on a write of this turn not yet committed (the demotion or suspension itself): it is told
    // once the turn is committed. A turn that rolls back leaves the requester as he was, and he is answered as every
    // answer of such a turn is, with the request's failure answer; one who still does not stand then is refused.
    m_isRefusalHeld = true;
    const QPointer<RequestHandler> self(this);
    CommitGate::afterCommit(
        [self, judged] {
            if (self)
                self->refuse(judged);
        },
        [self] {
            if (!self)
                return;
            guard(self, [&self] {
                const RequestDispatch now = self->judgeNow();
                if (now.outcome == RequestDispatch::Handler)
                    self->answerFailure();
                else
                    self->refuse(now);
            });
        });
    return false;
}

void RequestHandler::refuse(const RequestDispatch &judged)
{
    if (judged.outcome == RequestDispatch::LoginRequired) {
        answerWithErrorText(loginRequiredText(m_judgedRequest ? m_judgedRequest->toString() : m_requestType.name()));
        return;
    }
    if (m_judgedRequest) {
        if (const QSharedPointer<client_server_protocol::Response> refusal = judged.errorResponse(*m_judgedRequest)) {
            finalize(static_cast<client_server_protocol::Response *>(refusal->clone()));
            return;
        }
    }
    answerWithErrorText(judged.refusalText());
}

void RequestHandler::continueAfter(int msec, std::function<void()> step)
{
    // A timer's event reaches the timer, not this handler: a failure of the database in the step is answered here.
    // What the step starts on a pool (a password check) waits there in the turn of the request's owner, as it would
    // have without the wait.
    QTimer::singleShot(msec, this, [this, step = PoolTurns::keepingOwner(std::move(step))] {
        guard(this, [this, &step] {
            if (continuationAdmitted(this))
                step();
        });
    });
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
