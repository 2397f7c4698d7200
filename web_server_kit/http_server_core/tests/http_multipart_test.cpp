/*
 * Checks the multipart/form-data reader by cutting whole bodies into pieces and looking at the
 * parts that come out. MultipartRun does all the feeding in its constructor, so a test starts from
 * a finished run: it looks at failed and status, then asks the raw body for its parts by index.
 * Several tests repeat one body at different piece sizes, since the result must not depend on
 * where a piece ends.
 */
#include "http_multipart_part_device.h"
#include "impl/http_multipart_readers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

using namespace http_server_core_impl;

namespace {

// Feeds a body to the multipart reader in pieces of a given size, as a socket would deliver it. The declared length
// is that of all the bytes unless given.
struct MultipartRun
{
    // A length of 0 is a real declared length and is passed on; a negative one stands for the size
    // of bytes.
    MultipartRun(const QByteArray &boundary, const QByteArray &bytes, qsizetype piece, qint64 length = -1)
        : body(std::make_unique<HttpRequestMultipartRawBody>(boundary)),
          reader(body.get(), length < 0 ? bytes.size() : length)
    {
        // Unbuffered keeps QIODevice from holding bytes of its own, so each read goes to the array
        // that the loop below is growing.
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // The last piece may be short: 10 bytes in pieces of 4 arrive as 4, 4 and 2. Feeding stops
        // at a failure or at the body's end, so later pieces never reach the device.
        for (qsizetype at = 0; at < bytes.size() && !failed && !reader.isDone(); at += piece) {
            device.buffer().append(bytes.mid(at, piece));
            failed = reader.read(&device);
        }
        if (failed)
            status = reader.failureStatus().value();
    }

    QByteArray partContent(int index) const
    {
        std::unique_ptr<HttpMultipartPartDevice> part(body->partDevice(index));
        if (!part || !part->open(QIODevice::ReadOnly))
            return "<none>";
        return part->readAll();
    }

    // Declared before reader, which is built from this object's raw pointer; members are
    // initialized in declaration order.
    std::unique_ptr<HttpRequestMultipartRawBody> body;
    HttpContentMultipartFormBodyReader reader;
    QBuffer device;
    bool failed = false;
    int status = 0;
};

// The final line end belongs to the next delimiter, not to the content, so parts can be joined
// directly, but the caller must add the closing delimiter.
QByteArray part(const QByteArray &boundary, const QByteArray &name, const QByteArray &content)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + content + "\r\n";
}

} // namespace

TEST(HttpMultipartTest, OneFilePart)
{
    const QByteArray bytes = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\n"
                             "hello\r\n--b--\r\n";
    for (qsizetype piece : {qsizetype(1), qsizetype(4), bytes.size()}) {
        SCOPED_TRACE(piece);
        MultipartRun run("b", bytes, piece);
        ASSERT_FALSE(run.failed);
        ASSERT_TRUE(run.body->isComplete());
        std::unique_ptr<HttpMultipartPartDevice> device(run.body->partDevice(0));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->dispositionParameters(), (QList<HttpNameValuePair>{{"name", "f"}, {"filename", "a.txt"}}));
        EXPECT_EQ(device->partHeaders().contentDisposition(), "form-data; name=\"f\"; filename=\"a.txt\"");
        EXPECT_EQ(run.partContent(0), "hello");
        EXPECT_EQ(run.body->partDevice(1), nullptr);
        EXPECT_TRUE(run.body->data().isEmpty());
    }
}

TEST(HttpMultipartTest, ContentThatLooksLikeADelimiterIsKept)
{
    const QByteArray boundary = "xyz";
    // The fragments begin like a line end plus "--xyz" and then break off: "--xy" lacks the z,
    // "--xyq" has a wrong last byte, and the final "--x" runs straight into the line end of the
    // real delimiter.
    const QByteArray tricky = "a\r\nb\r\n-\r\n--\r\n--xy\r\n--xyq\r\r\n\r\n--x";
    const QByteArray body = part(boundary, "one", tricky) + part(boundary, "two", "") + "--xyz--\r\n";
    const QByteArray bytes = body + "GET / HTTP/1.1";
    for (qsizetype piece : {qsizetype(1), qsizetype(3), bytes.size()}) {
        SCOPED_TRACE(piece);
        // The declared length leaves out the 14 bytes of the next request, though they share the
        // device.
        MultipartRun run(boundary, bytes, piece, body.size());
        ASSERT_FALSE(run.failed);
        ASSERT_TRUE(run.body->isComplete());
        EXPECT_EQ(run.partContent(0), tricky);
        EXPECT_EQ(run.partContent(1), "");
        EXPECT_EQ(run.body->partDevice(2), nullptr);
        // What follows the body belongs to the next request.
        const QByteArray rest = run.device.readAll();
        EXPECT_TRUE(QByteArray("GET / HTTP/1.1").startsWith(rest)) << rest.toStdString();
        if (piece == bytes.size()) {
            EXPECT_EQ(rest, "GET / HTTP/1.1");
        }
    }
}

TEST(HttpMultipartTest, LargePartsAreStoredWhole)
{
    QByteArray big(1300000, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // 1300000 / 4 gives 325000 values of 32 bits, which fill the array exactly; the fixed seed
    // makes the bytes the same in every run.
    generator.fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    const QByteArray bytes = part("B0undary", "big", big) + part("B0undary", "small", "s") + "--B0undary--\r\n";
    for (qsizetype piece : {qsizetype(65536), qsizetype(700001), bytes.size()}) {
        SCOPED_TRACE(piece);
        MultipartRun run("B0undary", bytes, piece);
        ASSERT_FALSE(run.failed);
        ASSERT_TRUE(run.body->isComplete());
        EXPECT_EQ(QCryptographicHash::hash(run.partContent(0), QCryptographicHash::Sha1),
                  QCryptographicHash::hash(big, QCryptographicHash::Sha1));
        EXPECT_EQ(run.partContent(1), "s");
    }
}

TEST(HttpMultipartTest, PartFilesLiveWhileABodyOrDeviceDoes)
{
    MultipartRun run("b", part("b", "f", "data") + "--b--\r\n", 1000);
    ASSERT_TRUE(run.body->isComplete());
    std::unique_ptr<HttpMultipartPartDevice> device(run.body->partDevice(0));
    const QString fileName = device->fileName();
    ASSERT_TRUE(QFile::exists(fileName));
    // The device alone now keeps the file. run.body is null from here on, so partContent() must
    // not be called.
    run.body.reset();
    EXPECT_TRUE(QFile::exists(fileName));
    device.reset();
    EXPECT_FALSE(QFile::exists(fileName));
}

// Parts up to the limit are taken; the next one fails before its file is made. A received part keeps no file open,
// so a body costs one descriptor at a time however many parts it has.
TEST(HttpMultipartTest, PartsAreLimitedAndHoldNoDescriptor)
{
    const auto descriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size();
    };
    QByteArray sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += part("b", "p" + QByteArray::number(i), QByteArray::number(i));
    const qsizetype before = descriptors();
    MultipartRun full("b", sixteen + "--b--\r\n", 100);
    ASSERT_TRUE(full.body->isComplete());
    EXPECT_EQ(full.body->partCount(), 16);
    EXPECT_EQ(full.partContent(15), "15");
    // full still holds its 16 parts here, so an increase would mean that stored parts keep files
    // open.
    EXPECT_LE(descriptors(), before);

    MultipartRun over("b", sixteen + part("b", "p16", "16") + "--b--\r\n", 100);
    EXPECT_TRUE(over.failed);
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.body->partCount(), 16);
}

// Malformed bodies, and bodies whose closing delimiter disagrees with their declared length (-1: all the bytes):
// the length alone frames a body, so a body that ends before it would leave bytes within it to be read as a
// request, and one that goes on past it would swallow the next request's start.
TEST(HttpMultipartTest, MalformedBodiesFail)
{
    const QByteArray whole = part("b", "f", "data") + "--b--\r\n";
    const struct {
        const char *name;
        QByteArray bytes;
        // whole.size() + 18 takes in the 18 bytes of the request that follows. Minus 1 cuts the
        // last byte of the closing delimiter, and minus 9 drops its 7 bytes and the line end
        // before it, so the body stops right after "data".
        qint64 length;
        int status;
    } cases[] = {
        {"wrong first line", "--c\r\n\r\nx\r\n--b--\r\n", -1, 400},
        {"preamble", "preamble\r\n--b\r\n\r\nx\r\n--b--\r\n", -1, 400},
        {"padding after a delimiter", "--b\r\n\r\nx\r\n--b  \r\n\r\ny\r\n--b--\r\n", -1, 400},
        {"closing delimiter without its line end", "--b\r\n\r\nx\r\n--b--xx", -1, 400},
        {"part header without a colon", "--b\r\nno colon\r\n\r\nx\r\n--b--\r\n", -1, 400},
        {"part header with space before its colon", "--b\r\nX : y\r\n\r\nx\r\n--b--\r\n", -1, 400},
        {"closing delimiter before the length", whole + "GET / HTTP/1.1\r\n\r\n", whole.size() + 18, 400},
        {"closing delimiter past the length", whole + "GET / HTTP/1.1\r\n\r\n", whole.size() - 1, 400},
        {"no closing delimiter within the length", whole, whole.size() - 9, 400},
        {"an empty body", whole, 0, 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MultipartRun run("b", c.bytes, 7, c.length);
        EXPECT_TRUE(run.failed);
        EXPECT_EQ(run.status, c.status);
    }
}
