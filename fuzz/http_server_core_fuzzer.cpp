// Feeds bytes to the HTTP server kit's request reader as a connection's input, and to its multipart body reader
// in pieces of varying size. The first byte chooses: even for the request reader, odd for a multipart body whose
// boundary is the next up to 16 bytes (up to the first '\n').
//
// Whatever arrives, the readers must end in a request, a refusal or waiting; a complete multipart body's parts
// must all be readable from their files.
#include "http_multipart_part_device.h"
#include "http_request.h"
#include "impl/http_multipart_readers.h"
#include "impl/http_request_stream_reader.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace http_server_core_impl;

namespace {

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

void readRequests(const QByteArray &input)
{
    QObject owner;
    QBuffer device;
    device.setData(input);
    device.open(QIODevice::ReadOnly);
    HttpRequestReaderLimits limits;
    limits.maxBodySize = 65536;
    HttpRequestStreamReader reader(&device, limits, nullptr);
    int requests = 0;
    QObject::connect(&reader, &HttpRequestStreamReader::httpRequestReady, &owner, [&](HttpRequest *request) {
        request->setParent(&owner);
        ++requests;
    });
    QObject::connect(&reader, &HttpRequestStreamReader::requestRefused, &owner,
                     [&](HttpRequest *request, int status) {
                         request->setParent(&owner);
                         if (status < 400 || status > 599)
                             std::abort();
                     });
    // Each turn reads at least one request or ends; the input bounds the number of requests.
    for (int turn = 0; turn <= input.size() / 16 + 2 && device.bytesAvailable() > 0; ++turn)
        reader.onTcpSocketReadyRead();
    if (requests > input.size())
        std::abort();
}

void readMultipart(const QByteArray &input)
{
    const qsizetype end = input.indexOf('\n', 1);
    const qsizetype boundaryEnd = end < 0 ? qMin<qsizetype>(input.size(), 17) : qMin<qsizetype>(end, 17);
    const QByteArray boundary = input.mid(1, boundaryEnd - 1);
    if (boundary.isEmpty())
        return;
    const QByteArray body = input.mid(boundaryEnd + 1);
    HttpRequestMultipartRawBody multipart(boundary);
    HttpContentMultipartFormBodyReader reader(&multipart, body.size());
    QBuffer device;
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    quint32 seed = quint32(input.size());
    bool failed = false;
    for (qsizetype at = 0; at < body.size() && !failed && !reader.isDone();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = 1 + (seed >> 16) % 64;
        device.buffer().append(body.mid(at, piece));
        at += piece;
        failed = reader.read(&device);
    }
    if (!failed && multipart.isComplete()) {
        for (int i = 0;; ++i) {
            std::unique_ptr<HttpMultipartPartDevice> part(multipart.partDevice(i));
            if (!part)
                break;
            if (!part->open(QIODevice::ReadOnly) || part->size() > body.size())
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(silence);
    // Timers and deferred deletions need the application's event dispatcher.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.at(0) % 2 == 0)
        readRequests(input.mid(1));
    else
        readMultipart(input);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
