#include "handlers/json_request_handler.h"

#include "authentication/user_authenticator.h"
#include "request_context/tesmar_http_request_context.h"
#include "json/json_body_members.h"

#include "data_layer_exception.h"
#include "engine.h"
#include "engine_text.h"
#include "text_message.h"
#include "text_message_engine.h"
#include "zuredu_dovado.h"

#include "fair_place_line.h"
#include "http_request.h"
#include "http_request_body.h"
#include "network_message_processor.h"
#include "pool_call.h"
#include "pool_turns.h"
#include "request.h"
#include "request_handler.h"
#include "request_turns.h"
#include "response.h"
#include "response_error.h"
#include "self_owned_objects.h"
#include "smart_runnable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>

#include <memory>

using client_server_protocol::Request;
using client_server_protocol::Response;
using client_server_protocol::ResponseError;

namespace http_request_processor_impl {

namespace {

// A pool of a few threads of its own, named for what they do.
class SmallPool : public QThreadPool
{
public:
    SmallPool(const QString &name, int threads)
    {
        setObjectName(name);
        setMaxThreadCount(threads);
    }
};

// The threads that build large answers. Few, whatever the core count: a client that asks for many large pages at
// once makes them queue here instead of taking every core (and the global pool's other work) from everyone else.
QThreadPool &webAnswerPool()
{
    static SmallPool pool(QStringLiteral("WebAnswers"), 2);
    return pool;
}

// The threads that parse the long bodies (a message's text of up to megabytes, escaped): a few, apart from those
// of the answers, so that neither the main thread nor a page being built waits for a body being parsed. A body no
// longer than the fields of a route take is parsed where it is read.
constexpr qint64 kMaxBodyParsedInPlace = 65536;

constexpr int kWebBodyThreads = 2;

QThreadPool &webBodyPool()
{
    static SmallPool pool(QStringLiteral("WebBodies"), kWebBodyThreads);
    return pool;
}

// The long bodies given to the pool: no more than it has threads, so that nothing queues there in the order the
// bodies came. The others wait here, each user's behind his own, and a free thread goes to the user who has the
// fewest bodies being parsed: one user's many posts never stand before another user's next one. Main thread only.
FairPlaceLine &bodyParseLine()
{
    static FairPlaceLine line(kWebBodyThreads);
    return line;
}

// The body as a JSON object; none for a body that is no JSON object.
std::optional<QJsonObject> parsedObject(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The pieces a long body arrived in as one array: joined on the pool that parses it, not where it was read.
QByteArray joined(const QList<QByteArray> &pieces)
{
    if (pieces.size() == 1)
        return pieces.constFirst();
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    QByteArray bytes;
    bytes.reserve(size);
    for (const QByteArray &piece : pieces)
        bytes.append(piece);
    return bytes;
}

// Lets a long body's parsed object go on the pool. Started as every task of the pools is (SmartRunnable::start): in
// its owner's turn there, and with the hand-over of the object ordered for the thread sanitizer.
class ParsedBodyRelease : public SmartRunnable
{
public:
    explicit ParsedBodyRelease(QJsonObject parsed)
        : m_parsed(std::move(parsed))
    {
    }
    void execute() override { m_parsed = QJsonObject(); }

private:
    QJsonObject m_parsed;
};

// The large answers under way: read from the database, waiting for the pool or being built there, not yet sent.
// Only so many at once, whoever asks: each holds its page's texts in memory, and a client that pipelines its
// requests would otherwise have all its pages read at once, waiting for the pool, each twice the size of its
// answer. The handlers beyond wait holding nothing but their request, each user's behind his own: a free place goes
// to the user who holds the fewest. Main thread only.
constexpr int kMaxLargeAnswersUnderWay = 4;

FairPlaceLine &largeAnswerLine()
{
    static FairPlaceLine line(kMaxLargeAnswersUnderWay);
    return line;
}

// The framed client reads which entity is missing; a web caller learns only that there is nothing it may see, so
// that asking by id tells no one which ids exist.
JsonResponse webRefusal(const RequestDispatch &dispatched)
{
    return EngineText::isNotFound(dispatched.permission.explanation()) ? JsonResponse::notFound()
                                                                       : JsonResponse(403, dispatched.refusalText());
}

} // namespace

JsonRequestHandler::JsonRequestHandler()
{
    SelfOwnedObjects::add(this);
}

JsonRequestHandler::~JsonRequestHandler()
{
    SelfOwnedObjects::remove(this);
    releaseBodyParsePlace();
    // A long body's parsed object may hold millions of values, and letting them go is a long hold of its own: it is
    // let go on the pool that parsed it, not on the thread every connection shares.
    if (m_isBodyParsed && m_parsedBody)
        SmartRunnable::start(&webBodyPool(), new ParsedBodyRelease(std::move(*m_parsedBody)));
    if (!m_holdsLargeAnswerPlace)
        return;
    largeAnswerLine().release(m_caller.userId);
    scheduleWaitingLargeAnswer();
}

void JsonRequestHandler::releaseBodyParsePlace()
{
    if (!m_holdsBodyParsePlace)
        return;
    m_holdsBodyParsePlace = false;
    bodyParseLine().release(m_caller.userId);
    if (QCoreApplication *application = QCoreApplication::instance())
        QTimer::singleShot(0, application, &JsonRequestHandler::startWaitingBodyParse);
}

void JsonRequestHandler::startWaitingBodyParse()
{
    FairPlaceLine &line = bodyParseLine();
    while (auto *next = static_cast<JsonRequestHandler *>(line.takeNext())) {
        next->m_holdsBodyParsePlace = true;
        // A caller who no longer stands is answered before his body takes the pool; his place goes to the next.
        if (next->refuseLostCaller())
            continue;
        // A request whose client went away meanwhile needs no parse: its handler ends the usual way.
        if (!next->parseLongBodyOnPool()) {
            next->releaseBodyParsePlace();
            next->run();
        }
    }
}

void JsonRequestHandler::scheduleWaitingLargeAnswer()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QTimer::singleShot(0, application, &JsonRequestHandler::startWaitingLargeAnswer);
}

void JsonRequestHandler::startWaitingLargeAnswer()
{
    // One a turn: each start reads its page on the main thread, and the other clients' requests come in between.
    FairPlaceLine &line = largeAnswerLine();
    auto *next = static_cast<JsonRequestHandler *>(line.takeNext());
    if (!next)
        return;
    next->m_holdsLargeAnswerPlace = true;
    if (line.hasFreePlaceAndWaiter())
        scheduleWaitingLargeAnswer();
    next->run();
}

void JsonRequestHandler::setRequestContext(const RequesterCredential &caller, UserAuthenticator *authenticator,
                                           HttpRequestContext *context)
{
    m_caller = caller;
    m_authenticator = authenticator;
    m_context = context;
    // The server and the processor outlive every request; they are kept so that an answer computed after the
    // client went away still finds the engine.
    if (auto *tesmarContext = qobject_cast<TesmarHttpRequestContext *>(context)) {
        m_server = tesmarContext->server();
        m_networkMessageProcessor = tesmarContext->networkMessageProcessor();
    }
}

TesmarHttpRequestContext *JsonRequestHandler::requestContext() const
{
    return qobject_cast<TesmarHttpRequestContext *>(m_context.data());
}

HttpRequest *JsonRequestHandler::request() const
{
    return m_context ? m_context->request() : nullptr;
}

void JsonRequestHandler::start()
{
    JsonResponse error;
    const std::unique_ptr<Request> request = tryCreateRequest(&error);
    if (!request) {
        sendAndFinish(error);
        return;
    }
    startRequest(*request);
}

void JsonRequestHandler::startRequest(const Request &request)
{
    JsonResponse error;
    const auto answerFromHandler = [this](RequestHandler *requestHandler) {
        // A handler that counts its page on the pool makes its response turns after its start, and reads there
        // too. Connected first, so that it is marked before any answer is made of it.
        connect(requestHandler, &RequestHandler::responseCreated, this,
                [this] { m_responseRead = CommitGate::markRead(); });
        connect(requestHandler, &RequestHandler::responseCreated, this, &JsonRequestHandler::onResponseCreated);
        connect(requestHandler, &RequestHandler::failedWithoutResponse, this,
                [this](const QString &errorText) { sendAndFinish(JsonResponse::refusal(ResponseError(errorText))); });
    };
    if (!startRequest(request, m_caller.userSessionId, answerFromHandler, &error))
        sendAndFinish(error);
}

void JsonRequestHandler::settleLargeAnswers()
{
    // The handlers still waiting for a place go unanswered, as every request of a server that closes. The answers
    // built on the pool were delivered by the stop (PoolCall::finishAtStop) before the web layer goes.
    for (QObject *handler : largeAnswerLine().dropWaiting())
        delete handler;
    // So do those whose long body waits for the pool.
    for (QObject *handler : bodyParseLine().dropWaiting())
        delete handler;
}

bool JsonRequestHandler::parseLongBodyOnPool()
{
    if (m_isBodyParsed)
        return false;
    HttpRequest *request = this->request();
    if (!request || request->body()->size() <= kMaxBodyParsedInPlace)
        return false;
    if (!m_holdsBodyParsePlace) {
        FairPlaceLine &line = bodyParseLine();
        if (!line.tryTake(m_caller.userId)) {
            line.wait(m_caller.userId, this);
            return true;
        }
        m_holdsBodyParsePlace = true;
    }
    using Parsed = std::optional<QJsonObject>;
    // A parse not begun at the stop is dropped, and this handler deleted with the others still waiting; one under
    // way delivers here while everything it reaches still lives (PoolCall::finishAtStop).
    PoolCall::run<Parsed>(
        &webBodyPool(), this, [pieces = request->body()->pieces()] { return parsedObject(joined(pieces)); },
        [this](const Parsed &parsed) {
            m_isBodyParsed = true;
            m_parsedBody = parsed;
            releaseBodyParsePlace();
            run();
        },
        [this] {
            releaseBodyParsePlace();
            sendAndFinish(JsonResponse::internalError(QStringLiteral("Cannot parse the request's body")));
        });
    return true;
}

QByteArray JsonRequestHandler::poolOwner() const
{
    if (m_caller.userId >= 0)
        return RequestTurns::userOwner(m_caller.userId);
    HttpRequest *request = this->request();
    QTcpSocket *socket = request ? request->tcpSocket() : nullptr;
    return socket ? RequestTurns::addressOwner(socket->peerAddress()) : QByteArray();
}

void JsonRequestHandler::run()
{
    // Run in the caller's turn, and again after each wait before the start (a long body's parse, a place among the
    // large answers): a caller whose standing has ended meanwhile is answered as a request arriving now.
    if (refuseLostCaller())
        return;
    const PoolTurns::OwnerScope poolOwner(this->poolOwner());
    if (parseLongBodyOnPool())
        return;
    if (pooledJson() && !m_holdsLargeAnswerPlace) {
        FairPlaceLine &line = largeAnswerLine();
        if (!line.tryTake(m_caller.userId)) {
            line.wait(m_caller.userId, this);
            // Places freed while others waited are handed out one a turn; this one may find one free already.
            if (line.hasFreePlaceAndWaiter())
                scheduleWaitingLargeAnswer();
            return;
        }
        m_holdsLargeAnswerPlace = true;
    }
    m_startRead = CommitGate::markRead();
    guard(this, [this] { start(); });
}

void JsonRequestHandler::answerStorageFailure(const DataLayerException &exception)
{
    if (m_hasAnswered)
        return;
    qCritical().noquote() << "The database failed while a web API request was handled; its writes are rolled back:"
                          << exception.toString();
    sendAndFinish(JsonResponse::refusal(client_server_protocol::ResponseError::storageFailure()));
}

JsonResponse JsonRequestHandler::ruleRefusal(const Request &request) const
{
    if (!m_networkMessageProcessor)
        return JsonResponse::internalError(QStringLiteral("Cannot create RequestHandler for ") + request.type().name());
    const RequestDispatch dispatched =
        m_networkMessageProcessor->dispatch(request, Requester{m_caller.userId, m_caller.userSessionId, QByteArray()});
    // A permitted request's handler is made with the verdict; it is not run here.
    const std::unique_ptr<RequestHandler> unused(dispatched.handler);
    return dispatched.outcome == RequestDispatch::Refused ? webRefusal(dispatched) : JsonResponse::ok();
}

bool JsonRequestHandler::startRequest(const Request &request, const QByteArray &userSessionId,
                                      const ConnectHandler &connectHandler, JsonResponse *error)
{
    const auto cannotCreate = [&request] {
        return QStringLiteral("Cannot create RequestHandler for ") + request.type().name();
    };
    if (!m_networkMessageProcessor) {
        *error = JsonResponse::internalError(cannotCreate());
        return false;
    }
    // A request started after a wait of the web request's own (an upload's copies) is judged as it starts.
    if (const std::optional<JsonResponse> refusal = refusalOfLostCaller()) {
        *error = *refusal;
        return false;
    }
    bool isStarted = false;
    // The framed protocol's own road: a type served before login, else the caller's login, its permission and the
    // handler, in that order, and the step after the decision.
    m_networkMessageProcessor->process(request, Requester{m_caller.userId, userSessionId, QByteArray()},
                                       [&](const RequestDispatch &dispatched) {
                                           if (dispatched.outcome == RequestDispatch::Refused) {
                                               *error = webRefusal(dispatched);
                                               return;
                                           }
                                           RequestHandler *requestHandler = dispatched.handler;
                                           if (!requestHandler) {
                                               qCritical().noquote() << cannotCreate();
                                               *error = JsonResponse::internalError(cannotCreate());
                                               return;
                                           }
                                           // Without a connection of its own the handler learns the caller's address here: a login counts its
                                           // failures by it.
                                           if (HttpRequest *httpRequest = this->request()) {
                                               if (QTcpSocket *socket = httpRequest->tcpSocket())
                                                   requestHandler->setPeerAddress(socket->peerAddress());
                                           }
                                           // Its own steps after a wait ask whether the caller still stands.
                                           requestHandler->setRequesterCredential(m_caller);
                                           connectHandler(requestHandler);
                                           requestHandler->start();
                                           isStarted = true;
                                       });
    return isStarted;
}

std::unique_ptr<Request> JsonRequestHandler::tryCreateRequest(JsonResponse *error)
{
    std::unique_ptr<Request> request = createRequest();
    if (!request)
        *error =
            m_bodyRefusal.isOk() ? JsonResponse::badRequest(QStringLiteral("Cannot create Request")) : m_bodyRefusal;
    return request;
}

std::unique_ptr<Request> JsonRequestHandler::createRequest()
{
    return nullptr;
}

QJsonObject JsonRequestHandler::responseToJson(const Response &)
{
    return {};
}

JsonResponse JsonRequestHandler::handleResponse(const Response &response)
{
    // A refusal travels in the response's error; the framed client reads its text, and so does the browser.
    if (response.error().errorCode() != 0)
        return JsonResponse::refusal(response.error());
    return JsonResponse(responseToJson(response));
}

void JsonRequestHandler::onResponseCreated(Response *response)
{
    std::unique_ptr<Response> owned(response);
    // Nothing of the request was stored, whatever form the handler's answer takes.
    if (owned->error().isStorageFailure()) {
        sendAndFinish(JsonResponse::refusal(owned->error()));
        return;
    }
    if (owned->error().errorCode() == 0) {
        if (PooledJson json = pooledJson()) {
            m_pooledResponse = std::move(owned);
            buildOnPoolAndFinish(std::move(json));
            return;
        }
    }
    sendAndFinish(handleResponse(*owned));
}

void JsonRequestHandler::buildOnPoolAndFinish(PooledJson json)
{
    // The response goes to the pool and the JSON is made of it there: the main thread neither builds nor frees the
    // page's texts. The handler itself is the context: an answer built after it has gone is dropped.
    const PoolTurns::OwnerScope poolOwner(this->poolOwner());
    const int changes = changesSinceRead();
    PoolCall::run<JsonResponse>(
        &webAnswerPool(), this,
        [taken = m_pooledResponse, json = std::move(json)]() mutable {
            const JsonResponse built = JsonResponse(json(*taken)).withBuiltBody();
            taken.reset();
            return built;
        },
        [this, changes](const JsonResponse &built) { finishPooled(built, changes); },
        // A page that could not be built (no memory for its text, say) is answered, as the storage failure.
        [this] {
            dropPooledResponse();
            sendAndFinish(JsonResponse::refusal(ResponseError::storageFailure()));
        });
}

void JsonRequestHandler::finishPooled(const JsonResponse &built, int changes)
{
    if (m_hasAnswered) {
        dropPooledResponse();
        return;
    }
    if (CommitGate::isHolding()) {
        // The open writes may hold a change that bears on the answer (they commit ahead of it).
        CommitGate::afterSettled([handler = QPointer<JsonRequestHandler>(this), built, changes] {
            if (handler)
                handler->finishPooled(built, changes);
        });
        return;
    }
    if (changesSinceRead() != changes) {
        buildOnPoolAndFinish(pooledJson());
        return;
    }
    dropPooledResponse();
    sendAndFinish(built);
}

void JsonRequestHandler::dropPooledResponse()
{
    if (!m_pooledResponse)
        return;
    PoolCall::run(
        &webAnswerPool(), this, [taken = std::move(m_pooledResponse)]() mutable { taken.reset(); }, [] {});
}

void JsonRequestHandler::sendAndFinish(const JsonResponse &response)
{
    if (m_hasAnswered)
        return;
    m_hasAnswered = true;
    deleteLater();
    if (!m_context)
        return;
    if (!isRead()) {
        writeAnswer(m_context, response, std::nullopt);
        return;
    }
    const ReadAnswer read{m_startRead, m_responseRead, m_caller, m_server, m_authenticator};
    if (!CommitGate::isHolding()) {
        writeAnswer(m_context, response, read);
        return;
    }
    // A read stands or falls with the turns its rows were read in, not with the turn it is finished in (a page
    // handed over from the pool while another client's writes are open): written once those writes are settled,
    // it is not the kit's to fail when they roll back, and its own read marks decide.
    CommitGate::afterSettled([context = m_context, response, read] { writeAnswer(context, response, read); });
}

void JsonRequestHandler::writeAnswer(HttpRequestContext *context, const JsonResponse &response,
                                     const std::optional<ReadAnswer> &read)
{
    if (!context)
        return;
    if (read && response.statusCode() < 400) {
        // Rows of a turn that was rolled back: a message that never existed, say.
        if (read->startRead.isRolledBack() || read->responseRead.isRolledBack()) {
            JsonResponse::refusal(ResponseError::storageFailure()).writeTo(context->response());
            return;
        }
        // What was read is the caller's to see only while he stands: a page built after a wait goes out to him only
        // if he stands when it is written.
        if (const std::optional<JsonResponse> refusal =
                refusalOfLostCaller(read->caller, read->server, read->authenticator, context)) {
            refusal->writeTo(context->response());
            return;
        }
    }
    response.writeTo(context->response());
}

std::optional<JsonResponse> JsonRequestHandler::refusalOfLostCaller(const RequesterCredential &caller,
                                                                    ZureduDovado *server,
                                                                    UserAuthenticator *authenticator,
                                                                    HttpRequestContext *context)
{
    if (caller.standsNow(server))
        return std::nullopt;
    HttpRequest *request = context ? context->request() : nullptr;
    return (authenticator ? authenticator->refusalNow(request, caller) : UserAuthenticator::sessionEnded())
        .errorAnswer();
}

std::optional<JsonResponse> JsonRequestHandler::refusalOfLostCaller() const
{
    return refusalOfLostCaller(m_caller, m_server, m_authenticator, m_context);
}

bool JsonRequestHandler::refuseLostCaller()
{
    const std::optional<JsonResponse> refusal = refusalOfLostCaller();
    if (!refusal)
        return false;
    // What ended him may be in writes not yet committed: he is asked again once they are settled, so that an
    // ending rolled back leaves his request served. Nothing is held meanwhile but the request and its places.
    if (CommitGate::isHolding()) {
        releaseBodyParsePlace();
        CommitGate::afterSettled([self = QPointer<JsonRequestHandler>(this)] {
            if (self)
                self->run();
        });
        return true;
    }
    releaseBodyParsePlace();
    sendAndFinish(*refusal);
    return true;
}

bool JsonRequestHandler::isRead() const
{
    const HttpRequest *request = this->request();
    if (!request)
        return false;
    const HttpRequestMethod method = request->method();
    return method == HttpRequestMethod::Get || method == HttpRequestMethod::Head;
}

bool JsonRequestHandler::readRolledBack() const
{
    return isRead() && (m_startRead.isRolledBack() || m_responseRead.isRolledBack());
}

HttpResponse *JsonRequestHandler::finishWithOwnAnswer()
{
    if (m_hasAnswered)
        return nullptr;
    if (readRolledBack()) {
        sendAndFinish(JsonResponse::refusal(ResponseError::storageFailure()));
        return nullptr;
    }
    // A file or a picture read after a wait goes out only to a caller who still stands.
    if (const std::optional<JsonResponse> refusal = isRead() ? refusalOfLostCaller() : std::nullopt) {
        sendAndFinish(*refusal);
        return nullptr;
    }
    m_hasAnswered = true;
    deleteLater();
    return m_context ? m_context->response() : nullptr;
}

bool JsonRequestHandler::pathId(qint64 *id) const
{
    HttpRequest *request = this->request();
    return request && request->pathElementToInt64(3, id);
}

qint64 JsonRequestHandler::roomOfTextMessage(qint64 textMessageId) const
{
    if (!m_server)
        return 0;
    const TextMessage textMessage = m_server->engine()->textMessageEngine()->textMessageByTextMessageId(textMessageId);
    return textMessage.isNull() ? 0 : textMessage.roomId();
}

bool JsonRequestHandler::jsonBody(QJsonObject *object) const
{
    HttpRequest *request = this->request();
    if (!request)
        return false;
    const std::optional<QJsonObject> parsed = m_isBodyParsed ? m_parsedBody : parsedObject(request->body()->data());
    if (!parsed)
        return false;
    *object = *parsed;
    return true;
}

bool JsonRequestHandler::jsonString(const QJsonObject &body, const QString &name, QString *value)
{
    return readStringMember(body, name, value, &m_bodyRefusal);
}

} // namespace http_request_processor_impl
