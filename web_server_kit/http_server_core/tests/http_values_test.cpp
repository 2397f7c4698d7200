#include "http_cookie.h"
#include "http_headers.h"
#include "http_query_items.h"
#include "http_request_method.h"
#include "http_response.h"
#include "http_response_status_code.h"
#include "http_server.h"
#include "http_session.h"
#include "http_session_pool.h"
#include "impl/http_byte_range.h"
#include "impl/http_multipart_part.h"
#include "impl/http_request_impl.h"
#include "log_capture.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace http_server_core_impl;

TEST(HttpValuesTest, ReasonPhrases)
{
    const struct {
        int code;
        const char *phrase;
    } cases[] = {
        {200, "OK"},
        {203, "Non-Authoritative Information"},
        {206, "Partial Content"},
        {307, "Temporary Redirect"},
        {408, "Request Time-out"},
        {414, "Request-URI Too Large"},
        {416, "Requested range not satisfiable"},
        {429, "Too Many Requests"},
        {504, "Gateway Time-out"},
        {505, "HTTP Version not supported"},
        {102, "Informational"},
        {299, "Success"},
        {306, "Redirection"},
        {418, "Client-Error"},
        {431, "Client-Error"},
        {599, "Server-Error"},
    };
    LogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HttpResponseStatusCode(c.code).reasonPhrase(), QString::fromLatin1(c.phrase));
    }
    EXPECT_TRUE(log.criticals().isEmpty());
    EXPECT_EQ(HttpResponseStatusCode(600).reasonPhrase(), "600");
    EXPECT_EQ(log.count(QtCriticalMsg, "Unexpected m_value:"), 1);
    EXPECT_EQ(HttpResponse().statusLine(), "HTTP/1.1 200 OK");
}

TEST(HttpValuesTest, MethodsMatchWithoutLetterCase)
{
    bool ok = false;
    EXPECT_EQ(HttpRequestMethod::fromString("get", &ok), HttpRequestMethod::Get);
    EXPECT_TRUE(ok);
    EXPECT_EQ(HttpRequestMethod::fromString("pAtCh", &ok), HttpRequestMethod::Patch);
    EXPECT_TRUE(ok);
    HttpRequestMethod::fromString("FETCH", &ok);
    EXPECT_FALSE(ok);
    HttpRequestMethod::fromString("", &ok);
    EXPECT_FALSE(ok);
}

TEST(HttpValuesTest, HeadersCompareNamesWithoutLetterCase)
{
    HttpHeaders headers{{"connection", "Keep-Alive"}, {"X-A", "1"}, {"x-a", "2"}};
    EXPECT_EQ(headers.connection(), "Keep-Alive");
    EXPECT_EQ(headers.header("X-A"), "1");
    EXPECT_TRUE(headers.header("Missing").isNull());
    headers.setHeader("X-a", "3");
    EXPECT_EQ(headers, (HttpHeaders{{"connection", "Keep-Alive"}, {"X-a", "3"}}));
    headers.addHeader("X-A", "4");
    EXPECT_EQ(headers.toByteArray(), "connection: Keep-Alive\r\nX-a: 3\r\nX-A: 4\r\n");
    headers.removeHeader("x-A");
    EXPECT_EQ(headers.size(), 1);

    const struct {
        const char *value;
        qint64 length;
    } lengths[] = {{"12", 12}, {"", -1}, {"abc", -1}, {"0", 0}};
    for (const auto &c : lengths) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ((HttpHeaders{{"Content-Length", c.value}}).contentLength(), c.length);
    }
    EXPECT_EQ(HttpHeaders().contentLength(), -1);
}

TEST(HttpValuesTest, MultipartBoundaries)
{
    const struct {
        const char *contentType;
        const char *boundary;
        const char *parsed;
    } cases[] = {
        {"multipart/form-data; boundary=abc", "abc", "abc"},
        {"Multipart/Form-Data; boundary=\"a b;c\"", "\"a b;c\"", "a b;c"},
        {"multipart/form-data; charset=utf-8; boundary=xyz", "utf-8; boundary=xyz", "xyz"},
        {"multipart/form-data; boundary=abc; charset=utf-8", "abc; charset=utf-8", "abc"},
        {"multipart/form-data", "", ""},
        {"multipart/mixed; boundary=abc", "", ""},
        {"multipart/form-data; boundary=", "", ""},
        {"multipart/form-data; boundary=\"unterminated", "\"unterminated", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contentType);
        const HttpHeaders headers{{"Content-Type", c.contentType}};
        EXPECT_EQ(headers.multipartBoundary(), QByteArray(c.boundary));
        EXPECT_EQ(headers.multipartBoundaryParameter(), QByteArray(c.parsed));
    }
    const QByteArray longBoundary(71, 'b');
    const HttpHeaders tooLong{{"Content-Type", "multipart/form-data; boundary=" + longBoundary}};
    EXPECT_TRUE(tooLong.multipartBoundaryParameter().isEmpty());
}

TEST(HttpValuesTest, QueryItemsAndCookiesOfARequest)
{
    HttpRequestImpl request(nullptr);
    request.setTarget("/api/v1/rooms/42/messages?x=a+b%20c&y&z=1=2&w=&Id=%C3%A9?x=2");
    request.setHeaders({{"Cookie", "a=1; b = 2 ;c;d=x=y"}, {"Cookie", "e=5"}});
    EXPECT_EQ(request.path(), "/api/v1/rooms/42/messages");
    EXPECT_EQ(request.queryItems(), (HttpQueryItems{{"x", "a b c"}, {"w", ""}, {"Id", QString::fromUtf8("é")}}));
    EXPECT_TRUE(request.queryItems().contains("Id"));
    EXPECT_FALSE(request.queryItems().contains("id"));
    EXPECT_TRUE(request.queryItems().find("id").isNull);
    EXPECT_TRUE(HttpQueryItems::fromTarget("/plain").isEmpty());

    const HttpCookies cookies = request.cookies();
    ASSERT_EQ(cookies.size(), 2);
    EXPECT_EQ(cookies.find("a").value(), "1");
    EXPECT_EQ(cookies.find("b").value(), "2");
    EXPECT_TRUE(cookies.find("e").isNull());

    qint64 number = -7;
    EXPECT_TRUE(request.pathElementToInt64(3, &number));
    EXPECT_EQ(number, 42);
    number = -7;
    EXPECT_FALSE(request.pathElementToInt64(2, &number));
    EXPECT_FALSE(request.pathElementToInt64(5, &number));
    EXPECT_EQ(number, -7);
}

TEST(HttpValuesTest, SetCookieValues)
{
    EXPECT_EQ(HttpCookie().toSetCookieValue(), "");
    HttpCookie login("TesmarUserSessionId", "0a1b");
    login.setPath("/api/v1");
    login.setSecure(true);
    login.setHttpOnly(true);
    login.setSameSite("Strict");
    EXPECT_EQ(login.toSetCookieValue(), "TesmarUserSessionId=0a1b;Path=/api/v1;Secure;HttpOnly;SameSite=Strict;");

    // A time given in another zone is written as the same instant in GMT.
    HttpCookie expiring("a", "b");
    expiring.setExpires(QDateTime(QDate(2026, 3, 1), QTime(1, 30, 5), QTimeZone(3600)));
    expiring.setDomain("example.org");
    expiring.setMaxAge(60);
    EXPECT_EQ(expiring.toSetCookieValue(), "a=b;Expires=Sun, 01 Mar 2026 00:30:05 GMT;Domain=example.org;Max-Age=60;");

    HttpResponse response;
    response.addCookie(HttpCookie("x", "1"));
    response.addCookie(HttpCookie("y", "2"));
    EXPECT_EQ(response.headers().toByteArray(), "Connection: keep-alive\r\nSet-Cookie: x=1;\r\nSet-Cookie: y=2;\r\n");
}

TEST(HttpValuesTest, ResponseBodiesAndRedirects)
{
    HttpResponse response;
    QSignalSpy ready(&response, &HttpResponse::responseReady);
    response.setMessageBody(QByteArray("abc"));
    EXPECT_EQ(ready.count(), 0);
    ASSERT_NE(response.messageBody(), nullptr);
    EXPECT_EQ(response.messageBody()->readAll(), "abc");

    response.redirect("/x", 200);
    EXPECT_EQ(response.statusCode().value(), 303);
    EXPECT_EQ(response.headers().header("Location"), "/x");
    response.redirect("/y", 301);
    EXPECT_EQ(response.statusCode().value(), 301);
    EXPECT_EQ(ready.count(), 2);

    // A device that is not open still readies the response, which then has no body.
    LogCapture log;
    response.setMessageBody(new QBuffer);
    EXPECT_EQ(ready.count(), 3);
    EXPECT_EQ(response.messageBody(), nullptr);
    EXPECT_EQ(log.count(QtCriticalMsg, "Failed to set QIODevice for Read/Write"), 1);
    response.setMessageBody(static_cast<QIODevice *>(nullptr));
    EXPECT_EQ(ready.count(), 3);
}

TEST(HttpValuesTest, FileBodiesCarryAnETagOfNameAndModificationTime)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("content");
    file.flush();
    auto etagOf = [&file] {
        HttpResponse response;
        response.setContentType("application/octet-stream");
        auto *device = new QFile(file.fileName());
        EXPECT_TRUE(device->open(QIODevice::ReadOnly));
        response.setMessageBody(device);
        return response.headers().header("ETag");
    };
    const QString first = etagOf();
    EXPECT_EQ(first.size(), 40);
    EXPECT_EQ(etagOf(), first);
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
    EXPECT_NE(etagOf(), first);
}

TEST(HttpValuesTest, ByteRanges)
{
    const struct {
        const char *value;
        bool isNull;
        qint64 first;
        qint64 last;
    } cases[] = {
        {"bytes=100-", false, 100, -1},
        {"bytes=100-199", false, 100, 199},
        {"bytes=0-0", false, 0, 0},
        {"bytes=-500", true, 0, -1},
        {"bytes=200-100", true, 0, -1},
        {"items=1-2", true, 0, -1},
        {"bytes=5-9,20-30", false, 5, 9},
        {"bytes=99999999999999999999-", true, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const HttpByteRange range = HttpByteRange::fromRangeHeader(c.value);
        EXPECT_EQ(range.isNull, c.isNull);
        if (!c.isNull) {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.last, c.last);
        }
    }
}

TEST(HttpValuesTest, DispositionParameters)
{
    const struct {
        const char *value;
        QList<HttpNameValuePair> parameters;
    } cases[] = {
        {"form-data; name=\"f\"; filename=\"a.txt\"", {{"name", "f"}, {"filename", "a.txt"}}},
        {"form-data; name=\"f\"; filename=\"a;b=c.txt\"", {{"name", "f"}, {"filename", "a;b=c.txt"}}},
        {"form-data;name=plain; filename=\"say \\\"hi\\\".txt\"", {{"name", "plain"}, {"filename", "say \"hi\".txt"}}},
        {"form-data", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parseDispositionParameters(c.value), c.parameters);
    }
}

TEST(HttpValuesTest, SessionsExpireThirtyMinutesAfterCreation)
{
    HttpServer server;
    std::unique_ptr<HttpSession> loose(server.createHttpSession());
    EXPECT_EQ(loose->parent(), nullptr);

    HttpSession *first = server.createHttpSession();
    HttpSession *second = server.createHttpSession();
    EXPECT_EQ(first->id().size(), 40);
    EXPECT_EQ(first->id(), first->id().toLower());
    EXPECT_NE(first->id(), second->id());

    HttpSessionPool *pool = server.sessionPool();
    pool->addSession(first);
    pool->addSession(second);
    const qint64 created = first->createdUtcMillis();
    QPointer<HttpSession> watched(first);
    pool->serviceAt(created + HttpSessionPool::kSessionLifetimeMsec);
    EXPECT_TRUE(watched);
    pool->serviceAt(second->createdUtcMillis() + HttpSessionPool::kSessionLifetimeMsec + 1);
    EXPECT_FALSE(watched);
    EXPECT_EQ(pool->count(), 0);

    HttpSession *third = server.createHttpSession();
    pool->addSession(third);
    delete third;
    EXPECT_EQ(pool->count(), 0);
}
