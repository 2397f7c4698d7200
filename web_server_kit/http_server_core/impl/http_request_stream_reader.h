#pragma once

#include "http_response_status_code.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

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
};

// Reads the requests of one connection, one after the other, without blocking. Each request is reported once its
// head is read and its body object exists (httpRequestReady), and again through its body's readyRead once the
// body is complete. A malformed or refused head is reported through requestRefused with the status to answer;
// the reader then reads nothing more from the connection.
class HttpRequestStreamReader : public QObject
{
    Q_OBJECT

public:
    enum Phase { Idle, Head, Body, Stopped };

    // Decides on a complete head before any byte of its body is read: false refuses it with *status.
    using HeadFilter = std::function<bool(HttpRequest *request, HttpResponseStatusCode *status)>;

    HttpRequestStreamReader(QIODevice *device, const HttpRequestReaderLimits &limits, QObject *parent);
    ~HttpRequestStreamReader() override;

    void setHeadFilter(HeadFilter filter) { m_headFilter = std::move(filter); }
    // While the connection has requests waiting for or writing their responses, waiting for the next request is
    // not idling.
    void setConnectionBusy(bool busy);

    Phase phase() const { return m_phase; }

signals:
    void httpRequestReady(HttpRequest *request);
    // The head could not be accepted; status is the answer. Nothing more is read.
    void requestRefused(HttpRequest *request, int status);
    // A failure after the head (a malformed body, an unwritable part file). Nothing more is read.
    void error();
    // The client took too long for its head, paused its body too long or stayed idle too long.
    void timedOut();

public slots:
    void onTcpSocketReadyRead();

private:
    void reset();
    void stop();
    void fail(HttpResponseStatusCode status);
    // The body reader for the request's head; null with *status the refusal.
    std::unique_ptr<HttpContentAbstractReader> createBodyReader(HttpResponseStatusCode *status);
    void setPhase(Phase phase);
    void restartTimer();

    QPointer<QIODevice> m_device;
    HttpRequestReaderLimits m_limits;
    HeadFilter m_headFilter;
    QPointer<HttpRequestImpl> m_request;
    std::unique_ptr<HttpContentAbstractReader> m_reader;
    Phase m_phase = Idle;
    bool m_connectionBusy = false;
    QTimer *m_timer;
};

} // namespace http_server_core_impl
