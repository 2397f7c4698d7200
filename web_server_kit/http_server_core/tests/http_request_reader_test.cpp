#include "http_request.h"
#include "http_request_body.h"
#include "impl/http_request_raw_body.h"
#include "impl/http_request_stream_reader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace http_server_core_impl;

namespace {

// A reader over bytes that are all there at once, run until it has nothing left to do.
struct ReaderRun
{
    explicit ReaderRun(const QByteArray &bytes, qint64 maxBodySize = 209715200)
    {
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        HttpRequestReaderLimits limits;
        limits.maxBodySize = maxBodySize;
        reader = std::make_unique<HttpRequestStreamReader>(&device, limits, nullptr);
        QObject::connect(reader.get(), &HttpRequestStreamReader::httpRequestReady, reader.get(),
                         [this](HttpRequest *request) {
                             request->setParent(&owner);
                             requests.append(request);
                         });
        QObject::connect(reader.get(), &HttpRequestStreamReader::requestRefused, reader.get(),
                         [this](HttpRequest *request, int status) {
                             request->setParent(&owner);
                             refusal = status;
                         });
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QObject owner;
    QBuffer device;
    std::unique_ptr<HttpRequestStreamReader> reader;
    QList<HttpRequest *> requests;
    int refusal = 0;
};

QByteArray headerLines(qsizetype total)
{
    // "X: " + filler + CR LF lines, then the empty line, adding up to total bytes.
    QByteArray lines;
    const qsizetype body = total - 2;
    while (lines.size() + 1000 <= body)
        lines += "X: " + QByteArray(995, 'v') + "\r\n";
    const qsizetype rest = body - lines.size();
    if (rest > 0)
        lines += "Y: " + QByteArray(rest - 5, 'w') + "\r\n";
    return lines + "\r\n";
}

} // namespace

TEST(HttpRequestReaderTest, RequestLinesAndHeaders)
{
    ReaderRun run("get /a?b=1 HTTP/1.1\r\nHost:srv1\r\nX-Pad:   srv2\r\nX-Port: a:8080\r\nX-Empty:\r\n\r\n");
    ASSERT_EQ(run.requests.size(), 1);
    HttpRequest *request = run.requests.first();
    EXPECT_EQ(request->method(), HttpRequestMethod::Get);
    EXPECT_EQ(request->target(), "/a?b=1");
    EXPECT_EQ(request->path(), "/a");
    EXPECT_EQ(request->protocolVersion(), "HTTP/1.1");
    EXPECT_EQ(request->headers(),
              (HttpHeaders{{"Host", "srv1"}, {"X-Pad", "srv2"}, {"X-Port", "a:8080"}, {"X-Empty", ""}}));
    EXPECT_TRUE(request->body()->isComplete());
    EXPECT_TRUE(request->body()->data().isEmpty());
}

TEST(HttpRequestReaderTest, MalformedHeadsAreRefused)
{
    const struct {
        const char *name;
        QByteArray bytes;
        int status;
    } cases[] = {
        {"unknown method", "FETCH / HTTP/1.1\r\n\r\n", 400},
        {"two spaces", "GET  / HTTP/1.1\r\n\r\n", 400},
        {"empty line first", "\r\nGET / HTTP/1.1\r\n\r\n", 400},
        {"bare line feed", "GET / HTTP/1.1\n\n", 400},
        {"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
        {"request line too long", "GET /" + QByteArray(32760, 'a') + " HTTP/1.1\r\n\r\n", 400},
        {"request line without end", "GET /" + QByteArray(40000, 'a'), 400},
        {"headers over the limit", "GET / HTTP/1.1\r\n" + headerLines(32769), 431},
        {"header without end", "GET / HTTP/1.1\r\nX: " + QByteArray(40000, 'a'), 431},
        {"POST of JSON without length", "POST / HTTP/1.1\r\nContent-Type: application/json\r\n\r\n", 411},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Type: a/b\r\n\r\n", 501},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"over the body limit", "POST / HTTP/1.1\r\nContent-Length: 209715201\r\n\r\n", 413},
        {"multipart without boundary", "POST / HTTP/1.1\r\nContent-Type: multipart/form-data; b=1\r\n\r\n", 400},
        {"multipart without length", "POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n\r\n", 411},
        // Heads that readers in front of the server could frame differently.
        {"space before a colon", "POST / HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc", 400},
        {"tab before a colon", "POST / HTTP/1.1\r\nTransfer-Encoding\t: chunked\r\n\r\n", 400},
        {"space inside a name", "GET / HTTP/1.1\r\nX A: b\r\n\r\n", 400},
        {"NUL in a name", QByteArray("GET / HTTP/1.1\r\nX\0A: b\r\n\r\n", 26), 400},
        {"NUL in a value", QByteArray("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 26), 400},
        {"NUL in the target", QByteArray("GET /a\0b HTTP/1.1\r\n\r\n", 21), 400},
        {"bare CR in a value", "GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", 400},
        {"bare CR in the request line", "GET /a\rb HTTP/1.1\r\n\r\n", 400},
        {"folded line", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
        {"folded line with a tab and a colon", "GET / HTTP/1.1\r\nX: a\r\n\tX-B: b\r\n\r\n", 400},
        {"another protocol", "GET / FOO/1.1\r\n\r\n", 400},
        {"a version of many digits", "GET / HTTP/1.10\r\n\r\n", 400},
        {"lower-case protocol name", "GET / http/1.1\r\n\r\n", 400},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", 505},
        {"HTTP/1.2", "GET / HTTP/1.2\r\n\r\n", 505},
        {"HTTP/0.9", "GET / HTTP/0.9\r\n\r\n", 505},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRun run(c.bytes);
        EXPECT_EQ(run.refusal, c.status);
        EXPECT_TRUE(run.requests.isEmpty());
        EXPECT_EQ(run.reader->phase(), HttpRequestStreamReader::Stopped);
    }
}

TEST(HttpRequestReaderTest, LimitsAreInclusive)
{
    ReaderRun headers("GET / HTTP/1.1\r\n" + headerLines(32768));
    EXPECT_EQ(headers.refusal, 0);
    EXPECT_EQ(headers.requests.size(), 1);

    ReaderRun line("GET /" + QByteArray(32768 - 16, 'a') + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(line.requests.size(), 1);

    ReaderRun body("POST / HTTP/1.1\r\nContent-Length: 209715200\r\n\r\nabc");
    ASSERT_EQ(body.requests.size(), 1);
    auto *raw = qobject_cast<HttpRequestRawBody *>(body.requests.first()->body());
    ASSERT_NE(raw, nullptr);
    EXPECT_FALSE(raw->isComplete());
    EXPECT_EQ(raw->missingSize(), 209715200 - 3);
    EXPECT_LT(raw->capacity(), 4096);
}

// A device that gives at most a piece per read, as a socket gives what has arrived, and notes where each read
// went: a read that does not continue the one before it went into a buffer of its own, to be copied again.
class PiecewiseDevice : public QBuffer
{
public:
    static constexpr qint64 kPiece = 16384;
    // Where the body starts; the head's lines are read a byte at a time into a buffer of their own.
    qint64 bodyStart = 0;
    int readsElsewhere = 0;

    qint64 bytesAvailable() const override { return qMin(QBuffer::bytesAvailable(), kPiece); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (pos() >= bodyStart && data != m_nextTarget)
            ++readsElsewhere;
        const qint64 read = QBuffer::readData(data, qMin(maxSize, kPiece));
        m_nextTarget = data + qMax(read, qint64(0));
        return read;
    }

private:
    char *m_nextTarget = nullptr;
};

// A long body is read straight into pieces of its own, made as its bytes arrive and never grown, up to the declared
// length and no further: its bytes are copied once on the way in (and once more where they are joined), not once
// more for every network piece that arrived or every time a single buffer doubled.
TEST(HttpRequestReaderTest, ALongBodyIsReadIntoItsOwnBufferOfItsLength)
{
    constexpr qint64 kBodySize = 6000000;
    const QByteArray body(kBodySize, 'n');
    PiecewiseDevice device;
    const QByteArray head = "POST / HTTP/1.1\r\nContent-Length: " + QByteArray::number(kBodySize) + "\r\n\r\n";
    device.setData(head + body);
    device.bodyStart = head.size();
    // Unbuffered, as a socket's own buffer is the only one between the network and the reader.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QObject owner;
    HttpRequestReaderLimits limits;
    limits.maxBodySize = 209715200;
    HttpRequestStreamReader reader(&device, limits, nullptr);
    QList<HttpRequest *> requests;
    QObject::connect(&reader, &HttpRequestStreamReader::httpRequestReady, &reader, [&](HttpRequest *request) {
        request->setParent(&owner);
        requests.append(request);
    });
    for (int i = 0; i < 20 && (requests.isEmpty() || !requests.first()->body()->isComplete()); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(requests.size(), 1);
    auto *raw = qobject_cast<HttpRequestRawBody *>(requests.first()->body());
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(raw->isComplete());
    EXPECT_EQ(raw->data(), body);
    EXPECT_EQ(raw->capacity(), kBodySize);
    // One read elsewhere for each of the body's pieces, which double from the first read up to a mebibyte: 11 for
    // 367 network pieces of 16 KiB (every one of them when each was read into an array of its own and appended).
    const int pieces = int((kBodySize + PiecewiseDevice::kPiece - 1) / PiecewiseDevice::kPiece);
    EXPECT_LE(device.readsElsewhere, 11) << "of " << pieces << " pieces";
}

TEST(HttpRequestReaderTest, RequestsInOnePacketAreReadOneAfterTheOther)
{
    ReaderRun run("POST /1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"
                  "POST /2 HTTP/1.1\r\n\r\n"
                  "GET /3 HTTP/1.1\r\nContent-Length: 2\r\n\r\nxy"
                  "GET /4 HTTP/1.1\r\n\r\n");
    ASSERT_EQ(run.requests.size(), 4);
    EXPECT_EQ(run.requests.at(0)->body()->data(), "abc");
    EXPECT_TRUE(run.requests.at(1)->body()->isComplete());
    EXPECT_EQ(run.requests.at(2)->body()->data(), "xy");
    EXPECT_EQ(run.requests.at(3)->path(), "/4");
}

TEST(HttpRequestReaderTest, NothingIsReadAfterARequestThatCloses)
{
    ReaderRun run("GET /1 HTTP/1.0\r\n\r\nGET /2 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(run.requests.size(), 1);
    ReaderRun kept("GET /1 HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /2 HTTP/1.1\r\nConnection: close\r\n\r\n"
                   "GET /3 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(kept.requests.size(), 2);
}

// A body's bytes come back in their order whatever its length beside the mebibyte its pieces stop growing at and
// however the network cut them: data() joined once, pieces() as they arrived, and no piece reaching past the body.
TEST(HttpRequestReaderTest, ABodyAtAndPastThePieceSizeIsKeptInItsOrder)
{
    constexpr qint64 kPiece = HttpRequestRawBody::kPieceSize;
    for (const qint64 size : {kPiece - 1, kPiece, kPiece + 1, 2 * kPiece, 3 * kPiece + 7}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 131 % 251);
        for (const qint64 readSize : {qint64(7777), qint64(65536), kPiece + 1, size}) {
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            HttpRequestRawBody body(size);
            while (!body.isComplete())
                ASSERT_GT(body.readFrom(&device, qMin(readSize, device.bytesAvailable())), 0);
            const QList<QByteArray> pieces = body.pieces();
            QByteArray joined;
            for (const QByteArray &piece : pieces) {
                EXPECT_LE(piece.size(), kPiece);
                joined += piece;
            }
            EXPECT_EQ(joined, bytes) << size << " bytes read " << readSize << " at a time";
            EXPECT_EQ(body.size(), size);
            EXPECT_EQ(body.capacity(), size);
            EXPECT_EQ(body.data(), bytes);
            EXPECT_EQ(body.pieces().size(), 1);
            EXPECT_EQ(body.readFrom(&device, 1), 0);
        }
    }
}
