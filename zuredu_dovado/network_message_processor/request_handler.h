#pragma once

#include "failure_answerer.h"
#include "network_message_type.h"
#include "requester_credential.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

class AnswerPlace;
class TcpConnection;
class UserSession;
class ZureduDovado;

struct RequestDispatch;

namespace network_message_processor_impl {
struct RequestRegistration;
}

namespace client_server_protocol {
class Request;
class Response;
class ResponseError;
} // namespace client_server_protocol

// One received request and its one answer. A factory makes the handler with a copy of the request and the
// requester's context; its creator connects responseCreated and starts it; the handler answers once and deletes
// itself on the event loop. Synchronous handlers override handle; those that wait for a task or a peer override
// startAndDeleteLater and call finalize when their answer exists. A failure of the database in the middle of the
// work (DataLayerException) becomes the request's failure answer, with the work's writes rolled back: start guards
// the synchronous part, and the application's event dispatch the rest. Main thread only.
//
// A request is judged where it arrives and may then wait: for a pool's result, a throttle's retry, a timer, a held
// decision. Every step after such a wait is a continuation, and every continuation asks admitsContinuation before it
// runs: whether the requester still stands (his account, his session or credentials, and the request's own
// permission rule judged again now). One who no longer stands is answered there as a request arriving now would be,
// and the continuation is skipped, so nothing is read, written or handed over for him. A handler's author gets this
// by continuing in the ways that ask it: PoolCall (and what runs on it: PasswordStore's asynchronous forms, the
// pages cut on the pool) with the handler or a child of it as the context, LoginThrottle::waitForCheckRelease,
// UserPictureChecks, LoginLine, and continueAfter in place of a bare timer. Whatever a handler holds (a reserved
// check, a place in a line) is let go in its destructor, since a skipped step never runs.
class RequestHandler : public QObject, public FailureAnswerer
{
    Q_OBJECT

public:
    RequestHandler();
    ~RequestHandler() override;

    // User id -1 and an empty session id for requests before login; an empty connection id for the web API.
    void initialize(qint64 userId, ZureduDovado *server, const QByteArray &connectionId,
                    const QByteArray &userSessionId);
    // The request answered: its type and id make the failure answer.
    void setRequest(const client_server_protocol::Request &request);
    // The row the request was dispatched by and the request as it was judged (cut to its cap): what every
    // continuation judges it by again. Without them only the requester's account and session are asked.
    void setRule(const network_message_processor_impl::RequestRegistration *row,
                 const client_server_protocol::Request &request);

    // For the web API, where no connection tells it: the address the request came from.
    void setPeerAddress(const QHostAddress &address) { m_peerAddress = address; }
    // What the requester presented at arrival. initialize fills in the account and the session; the web API adds
    // the Basic credentials or the access token its caller came with.
    void setRequesterCredential(const RequesterCredential &credential) { m_credential = credential; }
    const RequesterCredential &requesterCredential() const { return m_credential; }
    // The rule every step of a request obeys, the question every continuation asks (see the class comment): a step
    // that reads, answers, sends or writes for the requester after any wait (its turn, a pool result, a throttle's
    // retry, a held answer) asks this first; nothing decided at arrival is carried past a wait. True while the
    // requester stands and the request is not answered yet; else the request has its answer (a session gone: the
    // login the framed dispatch asks for; a rule that now refuses: the row's refusal), or has it when the turn it
    // was judged in settles, and false.
    bool admitsContinuation() override;
    // Runs step after msec on the event loop as a continuation of this request: only when admitsContinuation lets
    // it. For throttles' delays and held answers, in place of a bare QTimer.
    void continueAfter(int msec, std::function<void()> step);

    virtual void startAndDeleteLater();
    // startAndDeleteLater, with a failure of the database answered as the request's failure.
    void start();

    // Logs the failure once with the request's type and answers the request with its failure form.
    void answerStorageFailure(const DataLayerException &exception) override;
    // Work of the request failed outside the database (it threw on the thread pool): the request is answered as a
    // storage failure all the same, nothing of it having been stored.
    void answerFailedWork();

    // The connection the request came on; null for the web API or once it has closed.
    TcpConnection *connection() const;
    // For a handler that answers later: until it is destroyed, its request counts among its connection's messages
    // in flight, so that what the client sends behind it waits as it does behind one answered at once.
    void keepMessageInFlightUntilDestroyed();
    // For a handler that reads its answer's rows now and builds the answer later: the answer takes its place in
    // the connection's output now, and whatever the connection is sent meanwhile (an event of a change committed
    // after the read) reaches the client after it (see AnswerPlace). Call it where the rows are read. Nothing for
    // the web API.
    void takeAnswerPlace();
    // The requester's session; null before login or once it has ended.
    UserSession *userSession() const;
    // The address the request came from: its connection's, or the one the web API gave; null when neither is
    // known (the connection has closed).
    QHostAddress peerAddress() const;

    // Whether a line about this request may be logged now: what a client sends is his choice and he may repeat it
    // at will, so a handler's lines about a refused or trimmed request pass the requester's line limiter
    // (admitRequesterLine).
    bool admitLogLine() const;

    qint64 userId() const { return m_userId; }
    const QByteArray &connectionId() const { return m_connectionId; }
    const QByteArray &userSessionId() const { return m_userSessionId; }
    ZureduDovado *server() const { return m_server; }

signals:
    // The receiver takes the response over.
    void responseCreated(client_server_protocol::Response *response);
    // The work failed and the request's type has no answer that carries an error: the receiver tells the sender
    // the text in its own way (the framed protocol's error event, the web API's error status).
    void failedWithoutResponse(const QString &errorText);

protected:
    virtual client_server_protocol::Response *handle();
    // The request's answer when its work failed with the error: its own response carrying the error
    // (Response::createFailureResponse), or null when that response cannot carry one. A handler whose response
    // tells its outcome in a field of its own gives that form.
    virtual client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const;

protected slots:
    // Emits the response (or logs that there is none) and ends the handler.
    void finalize(client_server_protocol::Response *response);

protected:
    QByteArray m_connectionId;
    QByteArray m_userSessionId;
    qint64 m_userId = 0;
    ZureduDovado *m_server = nullptr;

private:
    // Answers with the request's failure form: its failure response, or the error the sender is told in its own
    // way.
    void answerFailure();
    // Answers with the text in the general way: an error event in the answer's place when it has one, else
    // failedWithoutResponse.
    void answerWithErrorText(const QString &text);
    // How the request would be dispatched now: Handler while the requester stands; LoginRequired when his account,
    // session or credentials no longer do; Refused with the row's denial when its rule refuses now.
    RequestDispatch judgeNow() const;
    // Answers a continuation whose requester no longer stands as the dispatch would answer him now (judged).
    void refuse(const RequestDispatch &judged);

    QHostAddress m_peerAddress;
    // What the request is judged by again: its row and a copy of the request (its fields share their data).
    const network_message_processor_impl::RequestRegistration *m_row = nullptr;
    std::unique_ptr<const client_server_protocol::Request> m_judgedRequest;
    RequesterCredential m_credential;
    std::unique_ptr<AnswerPlace> m_answerPlace;
    client_server_protocol::NetworkMessageType m_requestType;
    quint32 m_requestId = 0;
    bool m_hasAnswered = false;
    // A continuation was refused in a turn not yet settled: the refusal (or the failure answer) comes when it is.
    bool m_isRefusalHeld = false;
};
