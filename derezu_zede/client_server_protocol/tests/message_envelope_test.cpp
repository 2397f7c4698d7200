/*
 * Checks the parts that messages share around their own fields: the error inside a response, the
 * request id, the debug texts, the null state and the session id hash. Errors and events are built
 * from hand-written bytes or argument lists, read back, and compared together with what was logged
 * on the way. Success is written as no bytes at all, so several tests guard the border between
 * empty input, which means success, and unreadable input, which must come out as an error. The
 * request id test depends on call order, because it reads a counter shared by the whole process.
 */
#include "hex_bytes.h"
#include "log_capture.h"
#include "logout_request.h"
#include "request.h"
#include "response.h"
#include "response_error.h"
#include "server_error_event.h"
#include "user_session_id_hash.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <set>
#include <thread>
#include <vector>

using namespace client_server_protocol;

namespace {

TEST(ResponseErrorTest, ByteFormsRoundTrip)
{
    const QByteArray denied = QByteArrayLiteral("Permission denied.");
    // 02 01 carries the code 1, and 1A starts the text with its length in four bytes, low byte
    // first: 12 hex is 18, the length of "Permission denied.".
    EXPECT_EQ(ResponseError(QStringLiteral("Permission denied.")).toByteArray(),
              hex("02011A12000000") + denied);
    // An error without text still writes its code and a zero length, so it cannot be mistaken for
    // success, which writes nothing.
    EXPECT_EQ(ResponseError(QString()).toByteArray(), hex("02011A00000000"));
    EXPECT_TRUE(ResponseError().toByteArray().isEmpty());

    // Spans the reads below, which must all stay silent: empty bytes, an empty text, a code other
    // than 1 and surplus elements are valid input.
    LogCapture log;
    const ResponseError empty = ResponseError::fromByteArray(hex("02011A00000000"));
    EXPECT_EQ(empty.errorCode(), 1);
    EXPECT_TRUE(empty.errorText().isEmpty());
    EXPECT_EQ(ResponseError::fromByteArray(QByteArray()), ResponseError());
    // Building an error from a text gives code 1, so a 5 can only have come from the bytes.
    const ResponseError five = ResponseError::fromByteArray(hex("02051A00000000"));
    EXPECT_EQ(five.errorCode(), 5);
    // Elements after the text are ignored.
    EXPECT_EQ(ResponseError::fromByteArray(hex("02011A0100000041") + hex("0105")).errorText(), QStringLiteral("A"));
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST(ResponseErrorTest, UnreadableBytesAreAnErrorNotSuccess)
{
    {
        LogCapture log;
        const ResponseError error = ResponseError::fromByteArray(hex("7F"));
        EXPECT_EQ(error.errorCode(), 1);
        // The reader puts a fixed text in place of the one it could not read, so the failure still
        // reaches whoever looks at the error.
        EXPECT_EQ(error.errorText(), ResponseError::unreadableErrorText());
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Invalid serializedResponseError")));
    }
    {
        // A list that starts with a String: the reader fails at index 0. The secret text must not be logged.
        LogCapture log;
        // The length 06 matches the six letters, so the list itself is well formed and only the
        // order of its elements is wrong.
        const ResponseError error = ResponseError::fromByteArray(hex("1A06000000") + "secret");
        EXPECT_EQ(error.errorCode(), 1);
        ASSERT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Wrong args; it="))) << log.text().toStdString();
        EXPECT_FALSE(log.text().contains(QStringLiteral("secret"))) << log.text().toStdString();
        // The log describes the element by type and length, which is enough to diagnose the
        // failure without its content.
        EXPECT_TRUE(log.text().contains(QStringLiteral("String(6 chars)"))) << log.text().toStdString();
    }
    {
        // Unreadable error bytes do not make the response that carries them null.
        ArgList args;
        args.appendInt32(7);
        // The error travels as a byte array nested in the response's arguments, so damage inside
        // it leaves the outer list readable.
        args.appendByteArray(hex("7F"));
        LogCapture log;
        const LogoutResponse response = LogoutResponse::fromArgs(args);
        EXPECT_FALSE(response.isNull());
        // The id survives, so the failed response can still be matched to request 7.
        EXPECT_EQ(response.requestId(), 7u);
        EXPECT_EQ(response.error().errorCode(), 1);
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Invalid serializedResponseError")));
    }
}

TEST(ResponseErrorTest, DebugText)
{
    EXPECT_EQ(ResponseError().toString(), QStringLiteral("ResponseError[m_errorCode=0, m_errorText=]"));
    EXPECT_EQ(ResponseError(QStringLiteral("no")).toString(), QStringLiteral("ResponseError[m_errorCode=1, m_errorText=no]"));
}

TEST(EnvelopeTest, BaseDebugTextsPrintIdsUnsigned)
{
    // The qualified call bypasses virtual dispatch; a plain toString() would give the
    // LogoutRequest text checked further down.
    EXPECT_EQ(LogoutRequest(7).Request::toString(), QStringLiteral("Request[m_requestId=7]"));
    // 4294967295 is the largest quint32 and would print as -1 if the id passed through a signed
    // type.
    EXPECT_EQ(LogoutRequest(4294967295u).Request::toString(), QStringLiteral("Request[m_requestId=4294967295]"));
    EXPECT_EQ(LogoutRequest::fromArgs(ArgList()).Request::toString(), QStringLiteral("Request[Null]"));
    EXPECT_EQ(LogoutResponse(7, ResponseError()).Response::toString(),
              QStringLiteral("Response[m_requestId=7, m_error=ResponseError[m_errorCode=0, m_errorText=]]"));
    // Concrete responses print the base fields first.
    EXPECT_EQ(LogoutResponse(7, ResponseError(QStringLiteral("x"))).toString(),
              QStringLiteral("LogoutResponse[m_requestId=7, m_error=ResponseError[m_errorCode=1, m_errorText=x]]"));
    // This request text names the value requestId() where the base text says m_requestId; the two
    // forms are distinct.
    EXPECT_EQ(LogoutRequest(4294967295u).toString(), QStringLiteral("LogoutRequest[requestId()=4294967295]"));
    EXPECT_EQ(LogoutResponse::fromArgs(ArgList()).toString(), QStringLiteral("LogoutResponse[Null]"));
}

TEST(EnvelopeTest, ClassificationOfTheBases)
{
    const LogoutRequest request(1);
    const LogoutResponse response(1, ResponseError());
    const ServerErrorEvent event(QStringLiteral("e"));
    EXPECT_TRUE(request.isRequest());
    EXPECT_FALSE(request.isResponse());
    EXPECT_FALSE(response.isRequest());
    EXPECT_TRUE(response.isResponse());
    EXPECT_FALSE(event.isRequest());
    EXPECT_FALSE(event.isResponse());
    EXPECT_EQ(event.type(), NetworkMessageType(NetworkMessageType::ServerErrorEvent));
}

TEST(ServerErrorEventTest, FromArgs)
{
    {
        LogCapture log;
        const ServerErrorEvent event = ServerErrorEvent::fromArgs(ArgList());
        EXPECT_TRUE(event.isNull());
        // A null event keeps its type number; only its content is missing.
        EXPECT_EQ(event.type().toInt(), 70);
        EXPECT_EQ(event.toString(), QStringLiteral("ServerErrorEvent[Null]"));
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Wrong args:")));
    }
    ArgList args;
    args.appendString(QStringLiteral("refused"));
    // A surplus element after the explanation is accepted and dropped: the text below shows the
    // explanation alone.
    args.appendInt32(3);
    const ServerErrorEvent event = ServerErrorEvent::fromArgs(args);
    EXPECT_FALSE(event.isNull());
    EXPECT_EQ(event.explanation(), QStringLiteral("refused"));
    EXPECT_EQ(event.toString(), QStringLiteral("ServerErrorEvent[m_explanation=refused]"));
    EXPECT_EQ(ServerErrorEvent::fromArgs(event.toArgs()).explanation(), QStringLiteral("refused"));
}

TEST(RequestIdTest, CounterStartsAtOneIsUniqueAcrossThreadsAndWraps)
{
    // Nothing else in this test program builds requests, so this is the process's first id.
    EXPECT_EQ(Request::nextRequestId(), 1u);
    // These two calls must come before the threads start, since those draw from the same counter.
    EXPECT_EQ(Request::nextRequestId(), 2u);

    // Each thread fills a vector of its own, so the counter is the only thing they share. The
    // outer vector is never resized, which keeps the captured references valid.
    std::vector<std::vector<quint32>> taken(4);
    std::vector<std::thread> threads;
    for (auto &ids : taken)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 2000; ++i)
                ids.push_back(Request::nextRequestId());
        });
    // The vectors may be read only after the threads that write them have ended.
    for (auto &thread : threads)
        thread.join();
    std::set<quint32> all;
    for (const auto &ids : taken)
        all.insert(ids.begin(), ids.end());
    // The set drops duplicates, so one id handed out twice would leave fewer than 4 * 2000 = 8000.
    EXPECT_EQ(all.size(), 8000u);

    // A separate counter set to the last value shows the wrap at once. takeNextId() returns the
    // value before the step: 4294967295, then 0, then 1, so 0 is handed out like any other id.
    std::atomic<quint32> counter{4294967295u};
    EXPECT_EQ(Request::takeNextId(&counter), 4294967295u);
    EXPECT_EQ(Request::takeNextId(&counter), 0u);
    EXPECT_EQ(Request::takeNextId(&counter), 1u);
}

TEST(UserSessionIdHashTest, FirstSixteenBytesOfSha1)
{
    for (const QByteArray &id : {QByteArray(), QByteArray(32, '\x5A'), QByteArrayLiteral("abc")}) {
        const QByteArray hash = calculateUserSessionIdHash(id);
        // SHA-1 gives 20 bytes, of which the last four are cut off; an empty id is hashed too and
        // gets no special result.
        ASSERT_EQ(hash.size(), 16);
        EXPECT_EQ(hash, QCryptographicHash::hash(id, QCryptographicHash::Sha1).left(16));
    }
    // A fixed value that does not depend on the hash call used in the loop. The full SHA-1 of
    // "abc" goes on with 9cd0d89d.
    EXPECT_EQ(calculateUserSessionIdHash(QByteArrayLiteral("abc")).toHex(), QByteArray("a9993e364706816aba3e25717850c26c"));
}

} // namespace
