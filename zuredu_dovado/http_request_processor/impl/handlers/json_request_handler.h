#pragma once

#include "json_response/json_response.h"

#include "commit_gate.h"
#include "failure_answerer.h"
#include "requester_credential.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class HttpRequest;
class HttpRequestContext;
class HttpResponse;
class NetworkMessageProcessor;
class RequestHandler;
class ZureduDovado;

namespace client_server_protocol {
class Request;
class Response;
} // namespace client_server_protocol

namespace http_request_processor_impl {

class TesmarHttpRequestContext;
class UserAuthenticator;

// The base of the web API's handlers; one object answers one HTTP request. The common road builds a
// client/server request from the HTTP request, passes it through the network message processor's dispatch (the
// framed protocol's login, permission and handler, in its order), runs the handler and turns its response into JSON. A
// subclass overrides only the steps that differ; handlers that need no request, or several, replace start.
//
// An answer is made of committed rows or not given: a read (GET, HEAD) whose rows were read while writes were open
// that were then rolled back (in the turn of the request's start, or the one its response was made in, when later)
// goes out as the storage failure, whenever it is finished (a page built on the pool, turns later). Any answer
// given in a turn that rolls back is failed by the kit (TesmarHttpServer::failDiscardedResponse). A write that
// spans turns (an upload) answers for the turns of its own writes, not for a turn it only started in.
//
// The caller is judged where the request arrives, and then the request may wait: for its user's turn, a place among
// the large answers, its long body's parse, a copy of its files, a page built on the pool. What was true at arrival
// is not carried past any of these: the request's run, each client/server request it starts and a read's answer
// ask whether the caller still stands (RequesterCredential::standsNow), and one who no longer does is answered as a
// request arriving then would be (UserAuthenticator::refusalNow). A handler started by the request is handed the
// caller's credential for its own steps after a wait.
//
// The handler answers once and then deletes itself on the event loop. Its request context belongs to the kit and
// may go away at any time (the client disconnected): the answer is then dropped. A failure of the database in the
// middle of its work answers 503 with the text that says so (run guards start; the application's event dispatch
// the rest). Main thread only.
class JsonRequestHandler : public QObject, public FailureAnswerer
{
    Q_OBJECT

public:
    JsonRequestHandler();
    ~JsonRequestHandler() override;

    // Called once by the API dispatch before start: what the authenticated caller presented (user -1 for a route
    // without authentication), the authenticator that answers him once he no longer stands, and the request's
    // context.
    void setRequestContext(const RequesterCredential &caller, UserAuthenticator *authenticator,
                           HttpRequestContext *context);

    virtual void start();
    // The common road's second half, once the request is built: its handler through the dispatch, run.
    virtual void startRequest(const client_server_protocol::Request &request);
    // Deletes the handlers waiting to build a large answer or for their long body's parse: called when the web layer goes, so that nothing is left
    // waiting for an event loop that no longer runs.
    static void settleLargeAnswers();
    // start, with a failure of the database answered as 503. A handler with a large answer (pooledJson) may first
    // wait, holding nothing, until few enough such answers are under way.
    void run();
    void answerStorageFailure(const DataLayerException &exception) override;
    // Takes the request the road of both transports (NetworkMessageProcessor::process) as the handler's user with
    // the given session: the permitted request's handler is handed to `connectHandler` and started. False, with the
    // answer, when the caller no longer stands (as refused on arrival: 401), the user may not send it (403 with the
    // denial's text, or 404 for something he may not see) or no handler serves its type for this caller (500: a
    // type that needs login, asked without it, included).
    using ConnectHandler = std::function<void(RequestHandler *requestHandler)>;
    bool startRequest(const client_server_protocol::Request &request, const QByteArray &userSessionId,
                      const ConnectHandler &connectHandler, JsonResponse *error);
    // The answer startRequest would give when the user may not send the request, without running it; ok when he
    // may. For work that must not be done for a request its rule refuses (copying the files of an upload).
    JsonResponse ruleRefusal(const client_server_protocol::Request &request) const;

    qint64 userId() const { return m_caller.userId; }
    const QByteArray &userSessionId() const { return m_caller.userSessionId; }
    ZureduDovado *server() const { return m_server; }
    NetworkMessageProcessor *networkMessageProcessor() const { return m_networkMessageProcessor; }
    // Null once the kit has let the request go.
    TesmarHttpRequestContext *requestContext() const;
    HttpRequest *request() const;

    // Writes the answer while the context still exists, then ends the handler.
    void sendAndFinish(const JsonResponse &response);
    // For an answer that is not JSON (a file, a picture): marks the one answer as given and ends the handler like
    // sendAndFinish, and hands out the response to write it to; null when the kit has let the request go, an
    // answer was given already, or the rows it would be made of were rolled back (then answered as the storage
    // failure).
    HttpResponse *finishWithOwnAnswer();

protected:
    // The request, or null with the error: the refusal of a body member (jsonString) when one was refused, else
    // 400 "Cannot create Request".
    virtual std::unique_ptr<client_server_protocol::Request> tryCreateRequest(JsonResponse *error);
    virtual std::unique_ptr<client_server_protocol::Request> createRequest();
    virtual QJsonObject responseToJson(const client_server_protocol::Response &response);
    // 200 with responseToJson, or 400 with the text of the response's error.
    virtual JsonResponse handleResponse(const client_server_protocol::Response &response);
    // For an answer that is large to build (a page of messages): the JSON of a response without error, made on the
    // web answers' thread pool from the response alone, so that no other client waits on the main thread while
    // its megabytes are converted and encoded. The answer keeps its request's place on the connection: the kit
    // writes answers in request order. Null (the default) builds the answer here with handleResponse.
    using PooledJson = std::function<QJsonObject(const client_server_protocol::Response &response)>;
    virtual PooledJson pooledJson() const { return nullptr; }
    // For a pooled answer: how many changes committed since its rows were read bear on what it may show (a
    // clearing of its room's history, say), asked on the main thread. A pooled answer is built with those known
    // when it goes to the pool, and built again when one more was committed before it is written. 0 by default.
    virtual int changesSinceRead() const { return 0; }

    // Inputs as every handler reads them.
    // The number of the path element at index 3 (after "api", "v1" and the collection).
    bool pathId(qint64 *id) const;
    // The body as a JSON object; false for an empty body or one that is no JSON object.
    bool jsonBody(QJsonObject *object) const;
    // The body's member as a text (empty when absent); false when it holds another type or a text UTF-8 cannot
    // carry, with the 400 answer naming the member kept as the handler's answer (readStringMember).
    bool jsonString(const QJsonObject &body, const QString &name, QString *value);
    // The room the message lies in, 0 for a missing one: the room of the request a route that names only a message
    // builds. It decides nothing; the request's rule judges whether the caller may see the message.
    qint64 roomOfTextMessage(qint64 textMessageId) const;
    // The answer when createRequest yields no request for another reason than the body.
    void refuseRequest(const JsonResponse &refusal) { m_bodyRefusal = refusal; }

protected slots:
    // Takes the response over.
    virtual void onResponseCreated(client_server_protocol::Response *response);

private:
    // Gives a place among the large answers under way to the handler whose turn it is, and runs it.
    static void startWaitingLargeAnswer();
    // startWaitingLargeAnswer in a turn of its own, after the requests already read.
    static void scheduleWaitingLargeAnswer();
    // Parses a body longer than the fields of a route take on the web bodies' pool, then runs the handler; false
    // when the body is short (parsed by jsonBody where it is read) or parsed already.
    bool parseLongBodyOnPool();
    // Whose turn the request's work on the pools takes: its user's, as his framed requests', else its peer's address.
    QByteArray poolOwner() const;
    // Gives the body pool's place back, and the next waiter its turn.
    void releaseBodyParsePlace();
    // Hands the pool's free places to the long bodies whose turn it is.
    static void startWaitingBodyParse();
    // The refusal of a caller who no longer stands, as a request arriving now would be answered; none while he
    // stands. Judged on the credential alone, so that an answer written after the handler has gone is judged too.
    static std::optional<JsonResponse> refusalOfLostCaller(const RequesterCredential &caller,
                                                           ZureduDovado *server, UserAuthenticator *authenticator,
                                                           HttpRequestContext *context);
    std::optional<JsonResponse> refusalOfLostCaller() const;
    // Answers a caller who no longer stands with his refusal (once the writes open now are settled and he still does
    // not stand: run again then) and lets go of his place on the body pool; false while he stands.
    bool refuseLostCaller();
    // Whether the request only reads (GET or HEAD).
    bool isRead() const;
    // Whether the request only reads and read rows of a turn that was rolled back since.
    bool readRolledBack() const;
    // What a read's answer is written with: the turns its rows were read in, and who asked them.
    struct ReadAnswer {
        CommitGate::ReadMark startRead;
        CommitGate::ReadMark responseRead;
        RequesterCredential caller;
        ZureduDovado *server = nullptr;
        QPointer<UserAuthenticator> authenticator;
    };
    // The answer; for a read, the storage failure when its rows were rolled back, and the refusal of a caller who
    // no longer stands in place of what it read. Nothing once the context is gone.
    static void writeAnswer(HttpRequestContext *context, const JsonResponse &response,
                            const std::optional<ReadAnswer> &read);
    // Sends the answer that json makes of the pooled response once the pool has built it.
    void buildOnPoolAndFinish(PooledJson json);
    // Sends the answer built on the pool once the turn's writes are settled, unless a change committed since it was
    // built bears on it: it is built again then.
    void finishPooled(const JsonResponse &built, int changes);
    // Lets go of the pooled response on the pool.
    void dropPooledResponse();

    RequesterCredential m_caller;
    QPointer<UserAuthenticator> m_authenticator;
    QPointer<HttpRequestContext> m_context;
    ZureduDovado *m_server = nullptr;
    NetworkMessageProcessor *m_networkMessageProcessor = nullptr;
    bool m_hasAnswered = false;
    // A place among the large answers under way, given back when the handler goes.
    bool m_holdsLargeAnswerPlace = false;
    // A long body parsed on the pool: the object, or an empty optional for a body that is no JSON object.
    bool m_isBodyParsed = false;
    // A place among the long bodies given to the pool, held until its parse is delivered.
    bool m_holdsBodyParsePlace = false;
    std::optional<QJsonObject> m_parsedBody;
    // Why the request could not be built from the body, when a member was refused.
    JsonResponse m_bodyRefusal;
    // The turns in which the answer's rows were read: the request's start and its response's making.
    CommitGate::ReadMark m_startRead;
    CommitGate::ReadMark m_responseRead;
    // The response of a pooled answer, kept until its answer is written, in case it must be built again.
    std::shared_ptr<client_server_protocol::Response> m_pooledResponse;
};

} // namespace http_request_processor_impl
