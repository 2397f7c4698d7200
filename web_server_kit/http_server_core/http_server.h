#pragma once

#include "http_request_head_verdict.h"
#include "http_response_status_code.h"

#include "byte_budget.h"

#include <QHash>
#include <QObject>
#include <QTcpSocket>

#include <functional>

class HttpRequest;
class HttpRequestContext;
class HttpSession;
class HttpSessionPool;

namespace http_server_core_impl {
class ServerSocketHandler;
}

// The HTTP/1.1 server of the kit. It listens on nothing itself: connections come in through
// handleIncomingConnection (the kit owns the socket from then on), and every complete request is announced
// through httpRequest. The receiver answers through the context's response, on any later turn of the event loop.
// Responses on one connection go out in the order of their requests.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultMaxRequestBodySize = 209715200;
    static constexpr int kDefaultRequestHeadTimeoutMsec = 10000;
    static constexpr int kDefaultBodyProgressTimeoutMsec = 60000;
    static constexpr int kDefaultKeepAliveIdleTimeoutMsec = 60000;
    static constexpr int kDefaultMaxConnectionsPerPeer = 64;
    static constexpr int kDefaultMaxMultipartParts = 16;
    static constexpr int kDefaultBodyRateGraceMsec = 10000;
    static constexpr qint64 kDefaultMinBodyBytesPerSecond = 1024;
    static constexpr int kDefaultMaxRequestsAhead = 16;
    static constexpr qint64 kDefaultAnswerBacklogPauseBytes = 4194304;
    static constexpr qint64 kDefaultAnswerBacklogResumeBytes = 1048576;
    // The bodies held in memory (those of declared length; multipart ones go to files): 256 MiB or a sixteenth of
    // the machine's memory in all, whichever is smaller, and 32 MiB of one owner, five of the largest texts.
    static constexpr qint64 kDefaultMaxHeldBodyBytes = 268435456;
    static constexpr qint64 kDefaultMaxHeldBodyBytesPerOwner = 33554432;
    // What a body refused for want of room tells its client to wait before it sends it again.
    static constexpr int kHeldBodiesRetryAfterSeconds = 5;

    // Gives the decision on a request's head; called once per head, on any turn of the event loop.
    using HeadVerdictCallback = std::function<void(const HttpRequestHeadVerdict &verdict)>;

    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    HttpSessionPool *sessionPool() const { return m_sessionPool; }
    bool waitForCompleteBody() const { return m_waitForCompleteBody; }

    // Limits. They apply to connections handed over afterwards (the time-outs to requests read afterwards).
    // The largest body of any request, in bytes; the head check may allow a request less (HttpRequestHeadVerdict).
    qint64 maxRequestBodySize() const { return m_maxRequestBodySize; }
    void setMaxRequestBodySize(qint64 bytes) { m_maxRequestBodySize = bytes; }
    // From the first byte of a request to the end of its head.
    int requestHeadTimeout() const { return m_requestHeadTimeoutMsec; }
    void setRequestHeadTimeout(int msec) { m_requestHeadTimeoutMsec = msec; }
    // The longest pause in the arrival of a body.
    int bodyProgressTimeout() const { return m_bodyProgressTimeoutMsec; }
    void setBodyProgressTimeout(int msec) { m_bodyProgressTimeoutMsec = msec; }
    // The slowest a body may arrive: from bodyRateGrace after the end of its head on, at least minBodyBytesPerSecond
    // on average since then (the whole body once that much is due), or the request is answered 408 and the
    // connection closed. A client that trickles its body would otherwise hold the connection and what it sent.
    int bodyRateGrace() const { return m_bodyRateGraceMsec; }
    void setBodyRateGrace(int msec) { m_bodyRateGraceMsec = msec; }
    qint64 minBodyBytesPerSecond() const { return m_minBodyBytesPerSecond; }
    void setMinBodyBytesPerSecond(qint64 bytes) { m_minBodyBytesPerSecond = bytes; }
    // The most parts of one multipart body; a body with more is answered 413 before another part file is made.
    int maxMultipartParts() const { return m_maxMultipartParts; }
    void setMaxMultipartParts(int count) { m_maxMultipartParts = count; }
    // How long a kept-alive connection may wait, with every response written, for its next request.
    int keepAliveIdleTimeout() const { return m_keepAliveIdleTimeoutMsec; }
    void setKeepAliveIdleTimeout(int msec) { m_keepAliveIdleTimeoutMsec = msec; }
    // Pipelining: the most requests of one connection taken ahead of their answers (waiting for them or being
    // written); and the answers' bytes queued for a connection (ready bodies and its socket's) above which its next
    // request is not read, until they fall to the resume mark. A client that sends requests and reads nothing holds
    // no more than that; its further requests wait in the system's buffers.
    int maxRequestsAhead() const { return m_maxRequestsAhead; }
    void setMaxRequestsAhead(int count) { m_maxRequestsAhead = count; }
    qint64 answerBacklogPauseBytes() const { return m_answerBacklogPauseBytes; }
    void setAnswerBacklogPauseBytes(qint64 bytes) { m_answerBacklogPauseBytes = bytes; }
    qint64 answerBacklogResumeBytes() const { return m_answerBacklogResumeBytes; }
    void setAnswerBacklogResumeBytes(qint64 bytes) { m_answerBacklogResumeBytes = bytes; }
    // Open connections from one peer address; more are closed at once.
    int maxConnectionsPerPeer() const { return m_maxConnectionsPerPeer; }
    void setMaxConnectionsPerPeer(int count) { m_maxConnectionsPerPeer = count; }
    int openConnectionCount() const;
    // The bodies held in memory by all connections of the process, from the head that admits one until its request
    // is let go, and the bounds on them: in all, and by one owner (as the head check names him). A body is claimed
    // whole on its declared length before a byte of it is read, so that one admitted can be held to its end; one
    // that does not fit is answered 503 with Retry-After (413 when it is larger than an owner's share) and not read.
    // Tests lower the bounds.
    static ByteBudget &heldBodies();

    virtual HttpRequestContext *createHttpRequestContext(HttpRequest *request);
    // A new session without a parent.
    virtual HttpSession *createHttpSession();

    // Called when a request's head (request line and headers) is complete, before any byte of its body is
    // taken from the connection. The decision goes to decide, at once or on a later turn (after a check that
    // takes a while); until then the connection reads nothing, so the body waits in the system's buffers and
    // slows its sender down. A refusal is answered as the verdict says, with "Connection: close", and the
    // connection is closed after it without the body being read. decide must not be called after the request
    // was destroyed (the client went away); the kit ignores such a call. The default asks acceptRequestHead.
    virtual void checkRequestHead(HttpRequest *request, HeadVerdictCallback decide);
    // The synchronous form: returning false refuses the request with *refusalStatus and an empty body. The
    // default accepts every request.
    virtual bool acceptRequestHead(HttpRequest *request, HttpResponseStatusCode *refusalStatus);
    // A response that waited for the application's writes to be committed, whose writes were rolled back instead
    // (see CommitGate): the change it reports did not happen, and what it read may hold rows that never existed (a
    // GET answered in the same turn as another client's write). By default every success (a status under 400,
    // whatever the method) becomes 503 without a body; refusals go out as they are.
    virtual void failDiscardedResponse(HttpRequest *request, HttpResponse *response);
    // A request the kit refused on its own while reading it (a body over the limit, a part that could not be
    // written): the response holds the status; this may add the words the application's clients read. The default
    // adds nothing. A refusal by the head check is answered as its verdict says instead.
    virtual void describeRefusal(const HttpRequest *request, HttpResponse *response);
    // Whether the response is one failDiscardedResponse changes.
    static bool isDiscardedSuccess(const HttpResponse *response);
    // Makes the response the failure with the status and body, without the headers that described the body it
    // replaces (its type, disposition, validators and caching: a file download must not save the failure as the
    // file) and without the cookies it set. The caller sets the new body's type.
    static void replaceWithFailure(HttpResponse *response, HttpResponseStatusCode statusCode, const QByteArray &body);

public slots:
    void handleIncomingConnection(QTcpSocket *socket);

signals:
    // A request has been read completely.
    void httpRequest(HttpRequestContext *ctx);

private:
    HttpSessionPool *m_sessionPool;
    const bool m_waitForCompleteBody;
    qint64 m_maxRequestBodySize = kDefaultMaxRequestBodySize;
    int m_requestHeadTimeoutMsec = kDefaultRequestHeadTimeoutMsec;
    int m_bodyProgressTimeoutMsec = kDefaultBodyProgressTimeoutMsec;
    int m_keepAliveIdleTimeoutMsec = kDefaultKeepAliveIdleTimeoutMsec;
    int m_maxConnectionsPerPeer = kDefaultMaxConnectionsPerPeer;
    int m_maxMultipartParts = kDefaultMaxMultipartParts;
    int m_bodyRateGraceMsec = kDefaultBodyRateGraceMsec;
    qint64 m_minBodyBytesPerSecond = kDefaultMinBodyBytesPerSecond;
    int m_maxRequestsAhead = kDefaultMaxRequestsAhead;
    qint64 m_answerBacklogPauseBytes = kDefaultAnswerBacklogPauseBytes;
    qint64 m_answerBacklogResumeBytes = kDefaultAnswerBacklogResumeBytes;
    // Open connections per peer address (as text).
    QHash<QString, int> m_connectionsPerPeer;

    // Counts the open connections of each peer address; false when the peer has too many already.
    bool addPeerConnection(const QString &peer);
    void removePeerConnection(const QString &peer);

    friend class http_server_core_impl::ServerSocketHandler;
};
