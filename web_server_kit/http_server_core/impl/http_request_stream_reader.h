#pragma once

#include "http_request_head_verdict.h"
#include "http_response_status_code.h"

#include "byte_budget.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class HttpRequest;
class QIODevice;
class QTimer;

namespace http_server_core_impl {

class HttpContentAbstractReader;
class HttpRequestImpl;

// The limits a reader enforces on its connection.
struct HttpRequestReaderLimits
{
    qint64 maxBodySize = 209715200;
    int headTimeoutMsec = 10000;
    int bodyProgressTimeoutMsec = 60000;
    int idleTimeoutMsec = 60000;
    // A body must arrive at minBodyBytesPerSecond on average from bodyRateGraceMsec after its head on (0: no
    // such floor).
    int bodyRateGraceMsec = 10000;
    qint64 minBodyBytesPerSecond = 1024;
    int maxMultipartParts = 16;
    // The account a body held in memory is claimed in, whole, before it is read; null: none.
    ByteBudget *heldBodies = nullptr;
};

// Reads the requests of one connection, one after the other, without blocking. Each complete head is first put to
// the head check, which may answer on a later turn; meanwhile nothing is read. An accepted request is reported once
// its body object exists (httpRequestReady), and again through its body's readyRead once the body is complete. A
// malformed or refused head, and a body that fails (malformed, over a limit, too slow), are reported through
// requestRefused with the status to answer; the reader then reads nothing more from the connection.
class HttpRequestStreamReader : public QObject
{
    Q_OBJECT

public:
    enum Phase { Idle, Head, HeadCheck, Body, Stopped };

    using Decide = std::function<void(const HttpRequestHeadVerdict &verdict)>;
    // Decides on a complete head before any byte of its body is read, by calling decide once, at once or later.
    using HeadChecker = std::function<void(HttpRequest *request, Decide decide)>;

    HttpRequestStreamReader(QIODevice *device, const HttpRequestReaderLimits &limits, QObject *parent);
    ~HttpRequestStreamReader() override;

    void setHeadChecker(HeadChecker checker) { m_headChecker = std::move(checker); }
    // The answer function of the last refusal by the head check (null for a refusal of the status alone).
    HttpRequestHeadVerdict::Answer takeRefusalAnswer() { return std::move(m_refusalAnswer); }
    // While the connection has requests waiting for or writing their responses, waiting for the next request is
    // not idling.
    void setConnectionBusy(bool busy);
    // While held, the next request is not started: the one being read is read to its end, and what follows it waits
    // in the socket's limited buffer and then in the system's, slowing its sender down.
    void setNextRequestHeld(bool held);

    Phase phase() const { return m_phase; }

signals:
    void httpRequestReady(HttpRequest *request);
    // The request could not be accepted, at its head or in its body; status is the answer. Nothing more is read.
    void requestRefused(HttpRequest *request, int status);
    // The client took too long for its head, paused its body too long or stayed idle too long.
    void timedOut();

public slots:
    void onTcpSocketReadyRead();

private:
    void reset();
    void stop();
    void fail(HttpResponseStatusCode status);
    // Reads what the device holds into the current stage; false after a failure (the reader has stopped).
    bool readCurrent();
    // Moves on through the stages that the input read so far completes.
    void advance();
    // Puts the head to the check; true when it was accepted at once, false while the verdict is awaited or after
    // a refusal.
    bool checkHead();
    void onHeadVerdict(const HttpRequestHeadVerdict &verdict);
    // False after a refusal.
    bool applyVerdict(const HttpRequestHeadVerdict &verdict);
    // Creates the body and starts reading it; false when the reader stopped or went away meanwhile.
    bool startBody();
    // The body reader for the request's head; null with *status the refusal.
    std::unique_ptr<HttpContentAbstractReader> createBodyReader(HttpResponseStatusCode *status);
    // The body's claim on the held bodies' account, in whole; false, with *status the refusal (and the answer kept),
    // when it does not fit.
    bool claimHeldBody(qint64 length, ByteBudget::Claim *claim, HttpResponseStatusCode *status);
    // While a head is checked, the socket buffers little, so the body stays with the sender.
    void holdInput(bool hold);
    void askForMoreInput();
    void setPhase(Phase phase);
    void restartTimer();
    void checkBodyRate();

    QPointer<QIODevice> m_device;
    HttpRequestReaderLimits m_limits;
    HeadChecker m_headChecker;
    QPointer<HttpRequestImpl> m_request;
    std::unique_ptr<HttpContentAbstractReader> m_reader;
    Phase m_phase = Idle;
    bool m_connectionBusy = false;
    bool m_nextRequestHeld = false;
    // The largest body the current request may have: the reader's limit, or less as its head's verdict says.
    qint64 m_bodyLimit = 0;
    // Whose share of the held bodies the current request's body takes: as its head's verdict says, else the peer's
    // address.
    QByteArray m_bodyOwner;
    QTimer *m_timer;
    // The body's arrival: since the end of the head, bytes taken, and the size declared (-1 for multipart).
    QTimer *m_bodyRateTimer;
    QElapsedTimer m_bodyClock;
    qint64 m_bodyBytes = 0;
    qint64 m_expectedBodySize = -1;
    // The head check in progress: its number (a late verdict on an earlier head is ignored), whether its call
    // is still on the stack, and a verdict given during that call.
    quint64 m_headTicket = 0;
    bool m_checkingHead = false;
    std::optional<HttpRequestHeadVerdict> m_syncVerdict;
    qint64 m_heldReadBufferSize = -1;
    HttpRequestHeadVerdict::Answer m_refusalAnswer;
};

} // namespace http_server_core_impl
