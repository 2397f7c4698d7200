#include "webapi_fixture.h"

#include "engine.h"
#include "log_capture.h"
#include "peer_log_limiter.h"
#include "login_throttle.h"
#include "server_property_engine.h"
#include "text_message_engine.h"
#include "user_session.h"
#include "user_session_expirer.h"
#include "user_session_pool.h"
#include "web_client_options.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// Ann and bob share a room with two messages of bob's; carol is in no room; dan is an administrator outside it.
class WebApiHandlersTest : public WebApiTeamFixture
{
protected:
    void SetUp() override
    {
        WebApiTeamFixture::SetUp();
        m_dan = addUser(QStringLiteral("dan"), kPassword, true);
        m_first = insertTextMessage(m_bob, m_room, 0, 1000, QStringLiteral("first")).textMessageId();
        m_second = insertTextMessage(m_bob, m_room, 0, 2000, QStringLiteral("second")).textMessageId();
    }

    QString roomPath(const QString &rest = QString()) const
    {
        return QStringLiteral("/api/v1/rooms/%1/messages").arg(m_room) + rest;
    }
    static QStringList texts(const Reply &reply)
    {
        QStringList texts;
        for (const QJsonValue &message : reply.json.value(QStringLiteral("messages")).toArray())
            texts.append(message.toObject().value(QStringLiteral("text")).toString());
        return texts;
    }
    static QString errorText(const Reply &reply) { return reply.json.value(QStringLiteral("errorText")).toString(); }

    qint64 m_dan = 0, m_first = 0, m_second = 0;
};

// Long bodies are parsed on a pool of few threads, each user's waiting behind his own: a body that is no JSON object
// gives its place back as it is refused, and every long post sent beside it, the same user's and another's, is
// answered.
TEST_F(WebApiHandlersTest, LongBodiesThatAreNoObjectGiveTheirParsingPlacesBack)
{
    const QByteArray good = QJsonDocument(QJsonObject{{QStringLiteral("content"), QString(70000, QLatin1Char('x'))}})
                                .toJson(QJsonDocument::Compact);
    QByteArray array = "[0";
    while (array.size() < 70000)
        array += ",0";
    array += "]";
    const Headers bobSession = cookie(newSessionId(m_bob));
    struct Sent {
        QNetworkReply *reply;
        int expected;
    };
    QList<Sent> sent;
    const auto send = [&](const QByteArray &body, const Headers &headers, int expected) {
        QNetworkRequest request(QUrl(baseUrl() + roomPath()));
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        for (const auto &header : headers)
            request.setRawHeader(header.first, header.second);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_network->post(request, body);
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply] { reply->ignoreSslErrors(); });
        sent.append({reply, expected});
    };
    for (int i = 0; i < 4; ++i)
        send(array, m_annSession, 400);
    send(good, m_annSession, 200);
    send(good, bobSession, 200);
    send(array, bobSession, 400);
    send(good, bobSession, 200);
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(sent.begin(), sent.end(), [](const Sent &s) { return s.reply->isFinished(); });
    }));
    for (int i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent.at(i).reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), sent.at(i).expected)
            << "post " << i << ": " << sent.at(i).reply->readAll().left(200).constData();
        sent.at(i).reply->deleteLater();
    }
}

TEST_F(WebApiHandlersTest, ALoginSetsTheSessionCookieAndARefusedOneSetsNone)
{
    const Reply reply = post(QStringLiteral("/api/v1/login"),
                             {{QStringLiteral("userName"), QStringLiteral("ann")}, {QStringLiteral("password"), kPassword}});
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json.value(QStringLiteral("userId")).toInteger(), m_ann);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^TesmarUserSessionId=([0-9a-f]{64});Path=/api/v1;Secure;HttpOnly;SameSite=Strict;$"))
            .match(QString::fromLatin1(reply.header("Set-Cookie")));
    ASSERT_TRUE(match.hasMatch()) << reply.header("Set-Cookie").constData();
    const Reply status = get(QStringLiteral("/api/v1/status"),
                             {{"Cookie", "TesmarUserSessionId=" + match.captured(1).toLatin1()}});
    EXPECT_EQ(status.json.value(QStringLiteral("userId")).toInteger(), m_ann);

    // Anyone can send a refused login, so it leaves the browser's cookie alone.
    for (const QJsonObject &body : {QJsonObject{{QStringLiteral("userName"), QStringLiteral("ann")},
                                                {QStringLiteral("password"), QStringLiteral("wrong")}},
                                    QJsonObject{{QStringLiteral("password"), kPassword}}}) {
        const Reply failed = post(QStringLiteral("/api/v1/login"), body);
        EXPECT_EQ(failed.status, 401);
        EXPECT_EQ(errorText(failed), QStringLiteral("The username or password is invalid."));
        EXPECT_FALSE(failed.hasHeader("Set-Cookie")) << failed.header("Set-Cookie").constData();
    }
}

// What a page of another site can make a browser send: a form, whose body is never typed as JSON, and requests
// that carry the page's origin. Neither logs in, posts or touches the cookie.
TEST_F(WebApiHandlersTest, WhatAPageOfAnotherSiteCanMakeABrowserSendIsRefusedAndSetsNoCookie)
{
    // A form of type text/plain with one field named so that name, "=" and value read as JSON.
    const QByteArray login = "{\"userName\":\"ann\",\"password\":\"" + kPassword.toUtf8() + "\",\"z\":\"=\"}";
    const QByteArray own = baseUrl().toLatin1();
    const QByteArray json = "application/json";
    const struct
    {
        const char *label;
        QByteArray contentType;
        Headers headers;
        int status;
    } cases[] = {
        {"a text/plain form", "text/plain", {}, 415},
        {"a text/plain form from the own page", "text/plain", {{"Origin", own}}, 415},
        {"an url-encoded form", "application/x-www-form-urlencoded", {}, 415},
        {"a JSON-like type", "application/jsonp", {}, 415},
        {"JSON from another site", json, {{"Origin", "https://evil.example"}}, 403},
        {"JSON from an opaque origin", json, {{"Origin", "null"}}, 403},
        {"JSON from another port", json, {{"Origin", "https://127.0.0.1:1"}}, 403},
        {"JSON referred by another site", json, {{"Referer", "https://evil.example/page"}}, 403},
        {"JSON from the own page", json, {{"Origin", own}}, 200},
        {"JSON, cased and with a charset, referred by the own page", "Application/JSON; charset=utf-8",
         {{"Referer", own + "/index.html"}}, 200},
        {"JSON from a client that names no page", json, {}, 200},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        Headers headers = testCase.headers;
        headers.append(qMakePair(QByteArray("Content-Type"), testCase.contentType));
        const Reply reply = call("POST", QStringLiteral("/api/v1/login"), login, headers);
        EXPECT_EQ(reply.status, testCase.status) << reply.body.constData();
        EXPECT_EQ(reply.hasHeader("Set-Cookie"), testCase.status == 200) << reply.header("Set-Cookie").constData();
    }

    // A message posted with the cookie from the own page, but as a form: refused and not stored.
    Headers form = m_annSession;
    form.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    const Reply posted = call("POST", roomPath(), "{\"content\":\"from a form\",\"z\":\"=\"}", form);
    EXPECT_EQ(posted.status, 415);
    EXPECT_EQ(errorText(posted), QStringLiteral("The request body must be JSON sent as application/json"));
    EXPECT_FALSE(texts(get(roomPath(), m_annSession)).contains(QStringLiteral("from a form")));
}

// A login refused for its page names in its line the Origin and the Host they were compared with, and the scheme:
// behind a reverse proxy that passes on a Host other than the browser's, every login is refused, and this line is
// where the administrator sees the two differ. A page that sends many is written a few times a minute.
TEST_F(WebApiHandlersTest, ARefusedLoginsLineNamesTheOriginAndTheHostItWasComparedWith)
{
    PeerLogLimiter::instance().reset();
    LogCapture log(QtWarningMsg);
    const QByteArray login = "{\"userName\":\"ann\",\"password\":\"" + kPassword.toUtf8() + "\"}";
    const Headers headers{{"Origin", "https://evil.example"}, {"Content-Type", "application/json"}};
    const auto refusals = [&] {
        return log.messages().filter(QStringLiteral("A login from a page of another site is refused"));
    };
    EXPECT_EQ(call("POST", QStringLiteral("/api/v1/login"), login, headers).status, 403);
    ASSERT_EQ(refusals().size(), 1);
    const QString line = refusals().first();
    EXPECT_TRUE(line.contains(QStringLiteral("Origin: \"https://evil.example\""))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("compared with Host: \"127.0.0.1:%1\" over https").arg(port())))
        << line.toStdString();

    const int most = PeerLogLimiter::instance().maxLinesPerWindow();
    for (int i = 0; i < 2 * most; ++i)
        EXPECT_EQ(call("POST", QStringLiteral("/api/v1/login"), login, headers).status, 403);
    EXPECT_EQ(refusals().size(), most);
}

TEST_F(WebApiHandlersTest, LoginFailuresLockTheCallersAddressOut)
{
    LoginThrottle *throttle = LoginThrottle::of(server());
    throttle->setRefusalDelayMsec(0);
    for (int i = 0; i < LoginThrottle::kMaxAddressFailures; ++i) {
        const QJsonObject body{{QStringLiteral("userName"), QStringLiteral("name%1").arg(i)},
                               {QStringLiteral("password"), QStringLiteral("guess")}};
        EXPECT_EQ(post(QStringLiteral("/api/v1/login"), body).status, 401);
    }
    EXPECT_GT(throttle->lockoutRemainingMsec(QStringLiteral("ann"), QHostAddress(QHostAddress::LocalHost)), 0);
    // Even the right password is refused from there, with how long to wait instead of a wrong password's answer;
    // a name that exists and one that does not are answered alike.
    const qint64 lockoutSeconds = LoginThrottle::kFirstLockoutMsec / 1000;
    for (const QString &name : {QStringLiteral("ann"), QStringLiteral("nobody")}) {
        SCOPED_TRACE(name.toStdString());
        const Reply refused = post(QStringLiteral("/api/v1/login"),
                                   {{QStringLiteral("userName"), name}, {QStringLiteral("password"), kPassword}});
        EXPECT_EQ(refused.status, 429);
        const int retryAfter = refused.header("Retry-After").toInt();
        EXPECT_GE(retryAfter, 1);
        EXPECT_LE(retryAfter, lockoutSeconds);
        EXPECT_EQ(errorText(refused),
                  QStringLiteral("Too many failed logins: logins from this address are paused for %1 seconds.")
                      .arg(retryAfter));
        EXPECT_FALSE(refused.hasHeader("Set-Cookie"));
    }
}

TEST_F(WebApiHandlersTest, ABrowserLikeClientLogsInPostsReadsAndLogsOut)
{
    const QString jar = m_dir.filePath(QStringLiteral("cookies.txt"));
    // As a browser on the server's own page: the cookie jar, and the page's origin on every request.
    const QStringList session{QStringLiteral("-b"), jar, QStringLiteral("-c"), jar, QStringLiteral("-H"),
                              QStringLiteral("Origin: ") + baseUrl()};
    QByteArray output;
    const QStringList json{QStringLiteral("-H"), QStringLiteral("Content-Type: application/json")};
    ASSERT_EQ(curl(session + json + QStringList{QStringLiteral("-d"), QStringLiteral("{\"userName\":\"ann\",\"password\":\"correct horse\"}"),
                                         baseUrl() + QStringLiteral("/api/v1/login")},
                   &output),
              0);
    ASSERT_TRUE(output.contains("\"userId\"")) << output.constData();
    ASSERT_EQ(curl(session + json + QStringList{QStringLiteral("-d"), QStringLiteral("{\"content\":\"from curl\"}"),
                                         baseUrl() + roomPath()},
                   &output),
              0);
    EXPECT_TRUE(output.contains("\"httpStatusCode\": 200")) << output.constData();
    ASSERT_EQ(curl(session + QStringList{baseUrl() + roomPath(QStringLiteral("?direction=back&limit=1"))}, &output), 0);
    EXPECT_TRUE(output.contains("\"text\": \"from curl\"")) << output.constData();
    ASSERT_EQ(curl(session + QStringList{QStringLiteral("-X"), QStringLiteral("POST"),
                                         baseUrl() + QStringLiteral("/api/v1/logout")},
                   &output),
              0);
    ASSERT_EQ(curl(session + QStringList{baseUrl() + QStringLiteral("/api/v1/status")}, &output), 0);
    EXPECT_TRUE(output.contains("\"httpStatusCode\": 401")) << output.constData();
}

TEST_F(WebApiHandlersTest, ARoomIsPagedByCursorLimitAndDirection)
{
    ASSERT_EQ(post(roomPath(), {{QStringLiteral("content"), QStringLiteral("third")}}, m_annSession).status, 200);
    // Without "content" the text is empty.
    ASSERT_EQ(post(roomPath(), {}, m_annSession).status, 200);
    const struct
    {
        QString query;
        QStringList texts;
    } cases[] = {
        {QString(), {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"), QString()}},
        {QStringLiteral("?direction=back&limit=2"), {QString(), QStringLiteral("third")}},
        {QStringLiteral("?limit=1&cursor=%1").arg(m_first), {QStringLiteral("second")}},
        {QStringLiteral("?direction=backward&cursor=%1").arg(m_second), {QStringLiteral("first")}},
        {QStringLiteral("?limit=-1&cursor=x"), {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"), QString()}},
        {QStringLiteral("?parent=%1").arg(m_first), {}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(qPrintable(testCase.query));
        const Reply reply = get(roomPath(testCase.query), m_annSession);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json.value(QStringLiteral("roomId")).toInteger(), m_room);
        QStringList sorted = texts(reply);
        EXPECT_EQ(sorted.size(), testCase.texts.size());
        EXPECT_EQ(QSet<QString>(sorted.cbegin(), sorted.cend()),
                  QSet<QString>(testCase.texts.cbegin(), testCase.texts.cend()));
    }
    // A limit beyond 32 bits reads as 0, not as "no limit".
    EXPECT_EQ(texts(get(roomPath(QStringLiteral("?limit=4294967296")), m_annSession)),
              texts(get(roomPath(QStringLiteral("?limit=0")), m_annSession)));
    EXPECT_LT(texts(get(roomPath(QStringLiteral("?limit=0")), m_annSession)).size(), 4);
}

TEST_F(WebApiHandlersTest, CommentsHangUnderTheirMessageAndAreCounted)
{
    const QString comments = QStringLiteral("/api/v1/messages/%1/comments").arg(m_first);
    ASSERT_EQ(post(comments, {{QStringLiteral("content"), QStringLiteral("a comment")}}, m_annSession).status, 200);
    const Reply page = get(comments, m_annSession);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.json.value(QStringLiteral("roomId")).toInteger(), m_room);
    EXPECT_EQ(page.json.value(QStringLiteral("parentMessageId")).toInteger(), m_first);
    EXPECT_EQ(texts(page), QStringList{QStringLiteral("a comment")});

    const Reply room = get(roomPath(), m_annSession);
    EXPECT_EQ(texts(room), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(room.json.value(QStringLiteral("messages")).toArray().at(0).toObject().value(QStringLiteral("commentCount")).toInt(), 1);

    // Comments under a message that does not exist are answered as those of a message the caller may not see.
    EXPECT_EQ(get(QStringLiteral("/api/v1/messages/999999/comments"), m_annSession).status, 404);
}

TEST_F(WebApiHandlersTest, RoomsAndUsersComeFromTheCallersChart)
{
    const Reply rooms = get(QStringLiteral("/api/v1/rooms"), m_annSession);
    ASSERT_EQ(rooms.status, 200);
    const QJsonArray roomList = rooms.json.value(QStringLiteral("rooms")).toArray();
    ASSERT_EQ(roomList.size(), 1);
    const QJsonObject room = roomList.at(0).toObject();
    EXPECT_EQ(room.value(QStringLiteral("roomId")).toInteger(), m_room);
    EXPECT_EQ(room.value(QStringLiteral("unreadMessageCount")).toInt(), 2);
    EXPECT_EQ(room.value(QStringLiteral("lastMessage")).toObject().value(QStringLiteral("messageId")).toInteger(), m_second);

    const Reply users = get(QStringLiteral("/api/v1/users"), m_annSession);
    ASSERT_EQ(users.status, 200);
    QStringList names;
    for (const QJsonValue &user : users.json.value(QStringLiteral("users")).toArray())
        names.append(user.toObject().value(QStringLiteral("userName")).toString());
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("ann"), QStringLiteral("bob")}));
    EXPECT_FALSE(users.body.contains("passwordHash"));

    EXPECT_TRUE(get(QStringLiteral("/api/v1/rooms"), cookie(newSessionId(m_carol)))
                    .json.value(QStringLiteral("rooms")).toArray().isEmpty());
}

TEST_F(WebApiHandlersTest, AReadMarkIsStoredForTheCaller)
{
    EXPECT_EQ(post(QStringLiteral("/api/v1/messages/%1/read").arg(m_second), {}, m_annSession).status, 200);
    EXPECT_TRUE(waitFor([&] {
        return engine()->textMessageEngine()->textMessageByTextMessageId(m_second).properties()
            .textMessageReadTimestamps().contains(m_ann);
    }));
}

// Every authenticated request is its session's activity, whether its route takes a request of the framed
// protocol's road (a read mark) or answers by itself (the status), and so is a refused one.
TEST_F(WebApiHandlersTest, EachAuthenticatedRequestRenewsItsSession)
{
    const QByteArray sessionId = newSessionId(m_ann);
    const Headers ann = cookie(sessionId);
    // Looked up each time: the sessions the server restores when it starts may take the place of a new one.
    const auto lastActivity = [&] {
        const UserSession *session = server()->userSessionPool()->findByUserSessionId(sessionId);
        return session ? session->userSessionExpirer()->lastActivityUtcInMillis() : -1;
    };
    const struct {
        const char *name;
        std::function<Reply()> send;
        int status;
    } cases[] = {
        {"the status", [&] { return get(QStringLiteral("/api/v1/status"), ann); }, 200},
        {"a read mark", [&] { return post(QStringLiteral("/api/v1/messages/%1/read").arg(m_second), {}, ann); }, 200},
        {"a message not there", [&] { return call("DELETE", QStringLiteral("/api/v1/messages/999999"), {}, ann); }, 404},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The clock moves past the last activity first, so that a renewal shows as a later time.
        const qint64 before = lastActivity();
        ASSERT_NE(before, -1);
        ASSERT_TRUE(waitFor([&] { return QDateTime::currentMSecsSinceEpoch() > before; }));
        EXPECT_EQ(c.send().status, c.status);
        EXPECT_GT(lastActivity(), before);
    }
}

TEST_F(WebApiHandlersTest, RefusalsAnswerTheirOwnStatus)
{
    const Headers carol = cookie(newSessionId(m_carol));
    LogCapture log;
    // What the caller may not see is answered as what does not exist, 404 with one text for both, which tells a
    // user removed from the room what became of it; the denial is logged.
    const Reply outsider = get(roomPath(), carol);
    EXPECT_EQ(outsider.status, 404);
    EXPECT_TRUE(errorText(outsider).contains(QStringLiteral("no longer be a member of its room")))
        << outsider.body.toStdString();
    // Once, in the line the framed protocol's denials have.
    EXPECT_EQ(log.messages().filter(QStringLiteral("Permission denied")).size(), 1);
    EXPECT_TRUE(log.contains(QtWarningMsg,
                             QStringLiteral("Permission denied, operation 'TextMessagesInRoomRequest', user 'carol'")));
    // A post to the room, as of a user removed from it, in the same words as a post to a room that is not there.
    const QJsonObject text{{QStringLiteral("content"), QStringLiteral("still here?")}};
    const Reply postedByOutsider = post(roomPath(), text, carol);
    EXPECT_EQ(postedByOutsider.status, 404);
    EXPECT_EQ(postedByOutsider.body, outsider.body);
    EXPECT_EQ(postedByOutsider.body, post(QStringLiteral("/api/v1/rooms/999999/messages"), text, carol).body);
    const Reply deleted = call("DELETE", QStringLiteral("/api/v1/messages/%1").arg(m_first), {}, carol);
    EXPECT_EQ(deleted.status, 404);
    EXPECT_EQ(deleted.body, call("DELETE", QStringLiteral("/api/v1/messages/999999"), {}, carol).body);
    EXPECT_FALSE(engine()->textMessageEngine()->textMessageByTextMessageId(m_first).isNull());

    // A request the handler refuses answers 400 with the handler's own error text: comments hang only under
    // top-level messages.
    const qint64 comment = insertTextMessage(m_ann, m_room, m_first, 3000, QStringLiteral("comment")).textMessageId();
    const Reply nested = post(QStringLiteral("/api/v1/messages/%1/comments").arg(comment),
                              {{QStringLiteral("content"), QStringLiteral("nested")}}, m_annSession);
    EXPECT_EQ(nested.status, 400);
    EXPECT_FALSE(errorText(nested).isEmpty());

    // Bodies that are not JSON, and ids beyond a 64-bit number, cannot become a request.
    const Reply notJson = call("POST", roomPath(), "not json", m_annSession);
    EXPECT_EQ(notJson.status, 400);
    EXPECT_EQ(errorText(notJson), QStringLiteral("Cannot create Request"));
    EXPECT_EQ(errorText(get(QStringLiteral("/api/v1/rooms/99999999999999999999/messages"), m_annSession)),
              QStringLiteral("Cannot create Request"));

    // Paths no route takes, and a known path with a method no route has.
    for (const auto &[method, path] : {std::pair{QByteArray("GET"), QStringLiteral("/api/version")},
                                       std::pair{QByteArray("POST"), QStringLiteral("/api/v1/messages/15")},
                                       std::pair{QByteArray("GET"), QStringLiteral("/api/v1//login")},
                                       std::pair{QByteArray("GET"), QStringLiteral("/api/v1/attachments/1/a/b")}}) {
        const Reply reply = call(method, path, {}, m_annSession);
        EXPECT_EQ(reply.status, 400) << qPrintable(path);
        EXPECT_EQ(errorText(reply), QStringLiteral("Wrong request path"));
        EXPECT_EQ(reply.header("Content-Type"), "application/json");
    }
}

// As the framed client reads a room: only one of his own rooms, administrators included.
TEST_F(WebApiHandlersTest, RoomPermissionsAreTheCallersInARoomOfHis)
{
    const QString path = QStringLiteral("/api/v1/room-permissions/%1").arg(m_room);
    const Reply member = get(path, m_annSession);
    ASSERT_EQ(member.status, 200);
    const QJsonObject roomPermissions = member.json.value(QStringLiteral("roomPermissions")).toObject();
    EXPECT_EQ(roomPermissions.value(QStringLiteral("roomId")).toInteger(), m_room);
    EXPECT_EQ(roomPermissions.value(QStringLiteral("permissions")).toObject().size(), 24);

    EXPECT_EQ(get(path, cookie(newSessionId(m_carol))).status, 404);
    EXPECT_EQ(get(path, cookie(newSessionId(m_dan))).status, 404);
    const Reply tooLong = get(QStringLiteral("/api/v1/room-permissions/99999999999999999999"), m_annSession);
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_EQ(errorText(tooLong), QStringLiteral("Cannot parse roomId"));
}

TEST_F(WebApiHandlersTest, ServerHealthCarriesTheHealthRecordAndVersions)
{
    // Only administrators may ask.
    EXPECT_EQ(get(QStringLiteral("/api/v1/server-health"), m_annSession).status, 403);
    const Reply reply = get(QStringLiteral("/api/v1/server-health?x=1"), cookie(newSessionId(m_dan)));
    ASSERT_EQ(reply.status, 200);
    for (const char *key : {"uptime", "timestamp", "totalDiskSpace", "diskSpaceUsedByDatabase",
                            "diskSpaceUsedByAttachments", "totalRam", "freeRam", "ramUsedByCurrentProcess",
                            "totalCpuUsage", "cpuUsageByCurrentProcess", "cpuUsageByMainThread", "serverVersion",
                            "minProtocolVersion", "maxProtocolVersion"})
        EXPECT_TRUE(reply.json.contains(QLatin1String(key))) << key;
}

TEST_F(WebApiHandlersTest, WithTheWebApiSwitchedOffItsRequestsAreAborted)
{
    engine()->serverPropertyEngine()->setWebClientOptions(WebClientOptions(false, true));
    EXPECT_EQ(get(QStringLiteral("/api/v1/status"), m_annSession).status, 0);
    EXPECT_EQ(post(QStringLiteral("/api/v1/login"), {{QStringLiteral("userName"), QStringLiteral("ann")}}).status, 0);
    EXPECT_EQ(get(QStringLiteral("/api/v1/nowhere")).status, 0);
}

} // namespace
