// End to end: browsers and scripts on the server's one TLS port. curl speaks the JSON web API (a session by its
// cookie, Bearer and Basic credentials, rooms, paged messages, comments, files shared and downloaded in ranges, the
// refusals), a WebSocket client follows the event stream, plain HTTP is sent to https only for the server's own
// name, the browser client is served at "/", and headless Chromium uses it beside a framed-protocol client.
#include "e2e_fixture.h"
#include "e2e_peer_process.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "delete_text_message_request.h"
#include "set_attachment_file_checksum_request.h"
#include "set_attachment_thumbnail_request.h"
#include "set_text_messages_read_timestamps_request.h"
#include "test_timing.h"
#include "text_message_changed_event.h"
#include "text_message_created_event.h"
#include "text_messages_request.h"
#include "text_messages_response.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace client_server_protocol;

namespace {

// One HTTP exchange made by curl.
struct HttpAnswer {
    int status = 0; // 0: no answer came
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // of the last response, after any redirect followed

    // Header names are compared without letter case, as HTTP treats them, and the first match
    // wins. An absent header comes back as an empty array, the same as a header with an empty
    // value, so a test that wants a header to be missing checks isEmpty().
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &pair : headers) {
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
                return pair.second;
        }
        return {};
    }
    // A body that is no JSON object, such as a file's bytes or an HTML page, parses to an empty
    // object. The reads behind it then give 0, an empty string or an empty array, so a wrong kind
    // of answer shows up as a failed comparison and not as a crash.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString errorText() const { return json().value(QStringLiteral("errorText")).toString(); }
    // The body is cut to 500 bytes because a failed check of a download would otherwise print the
    // whole file, 200000 random bytes in the ranges test.
    std::string describe() const { return QByteArray(QByteArray::number(status) + ' ' + body.left(500)).toStdString(); }
};

const QString kApi = QStringLiteral("/api/v1");

// admin and bob share the room "Web"; alice is in none of the suite's rooms.
class E2eWebTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        E2eFixture::SetUp();
        // An ASSERT that fails inside the base class's SetUp returns from that function alone.
        // Without this check the logins below would run on against a server that may not have
        // started.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        m_admin = loginAs(QStringLiteral("admin"));
        m_bob = loginAs(QStringLiteral("bob"));
        m_room = createPublicRoom(*m_admin, QStringLiteral("Web"), {m_bob->userId()});
        ASSERT_GT(m_room, 0);
    }

    // The path is empty or begins with a slash. An empty one gives scheme, host and port with no
    // slash at the end, which is exactly the form of an Origin header; ownOrigin() and the
    // WebSocket tests rely on that.
    static QString url(const QString &path) { return QStringLiteral("https://127.0.0.1:%1").arg(port()) + path; }
    QString messagesPath(const QString &query = QString()) const
    {
        // The query is joined on after arg() has put in the room's id, so a percent sign in it is
        // not taken for a placeholder. It brings its own question mark, and the result is a bare
        // path that still has to go through url().
        return kApi + QStringLiteral("/rooms/%1/messages").arg(m_room) + query;
    }

    // Runs one exchange to its end and reads the answer back from two files, which keeps a binary
    // body apart from the head. The caller's arguments carry the method, credentials, body and
    // URL. A redirect is not followed unless the caller asks curl for it, so a test sees the 301
    // itself.
    HttpAnswer curl(const QStringList &arguments)
    {
        // Every exchange of a test writes to the same two names, so two calls must not overlap.
        // They cannot as long as the tests call this from one thread, since it waits for curl to
        // end before it returns.
        const QString headersFile = m_dir.filePath(QStringLiteral("headers"));
        const QString bodyFile = m_dir.filePath(QStringLiteral("body"));
        // Without the removal, an exchange that got no answer could leave the previous one's files
        // in place, and the old status and body would be read as the new answer.
        QFile::remove(headersFile);
        QFile::remove(bodyFile);
        // curl's own limit on the exchange is a ceiling like any other.
        const QString maxSeconds = QString::number(waitCeilingMs(30000) / 1000);
        // The option k lets curl accept the test server's certificate without checking it against
        // an authority, and s keeps the progress meter out of the output.
        PeerProcess process(QStringLiteral("curl"),
                            QStringList{QStringLiteral("-sk"), QStringLiteral("--max-time"), maxSeconds,
                                        QStringLiteral("-D"), headersFile, QStringLiteral("-o"), bodyFile}
                                + arguments);
        HttpAnswer answer;
        // The 40000 here lies above the 30000 behind curl's own limit, to let curl give up by
        // itself first. The check is an EXPECT because an ASSERT returns without a value, which
        // does not compile in a function that returns an answer.
        EXPECT_TRUE(process.waitForEnd(40000)) << arguments.join(u' ').toStdString();
        QFile headers(headersFile);
        // Leaves with status 0, which no test expects, so the caller's comparison of the status
        // reports the missing answer.
        if (!headers.open(QIODevice::ReadOnly))
            return answer;
        // HTTP ends its lines with CR and LF. Splitting at LF leaves a CR behind on each line, and
        // trimmed() takes it off; otherwise it would stick to the values and break exact
        // comparisons such as that of Location.
        for (const QByteArray &line : headers.readAll().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith("HTTP/")) {
                // A new response (after a redirect or an interim answer) starts over.
                answer.headers.clear();
                // The status is the second word: "HTTP/1.1 206 Partial Content" gives "206" and so
                // 206. A line without a second word gives an empty array, which converts to 0.
                answer.status = trimmed.split(' ').value(1).toInt();
                continue;
            }
            const qsizetype colon = trimmed.indexOf(':');
            if (colon > 0)
                answer.headers.append({trimmed.left(colon), trimmed.mid(colon + 1).trimmed()});
        }
        // A body file that is not there is no failure: the body stays empty, while the status and
        // headers already read are still returned.
        QFile body(bodyFile);
        if (body.open(QIODevice::ReadOnly))
            answer.body = body.readAll();
        return answer;
    }

    static QStringList jsonBody(const QJsonObject &object)
    {
        return jsonText(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    // A body written by hand, for what QJsonDocument never writes (a \u escape of half a surrogate pair).
    static QStringList jsonText(const QString &json)
    {
        // Giving curl data makes the request a POST, so callers name no method. The raw form
        // matters: with the plain data option a text that begins with an at sign would be taken as
        // the name of a file to read.
        return {QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-raw"),
                json};
    }
    // The cookie as a browser sends it from the server's own page: with the page's origin, without which a request
    // that changes something is refused.
    static QStringList sessionCookie(const QString &userSessionIdHex)
    {
        // curl reads the value of this option as the cookie itself because it holds an equals
        // sign; without one it would be the name of a cookie file, which is how the browser
        // session test passes its jar.
        return QStringList{QStringLiteral("-b"), QStringLiteral("TesmarUserSessionId=") + userSessionIdHex}
               + ownOrigin();
    }
    static QStringList ownOrigin()
    {
        return {QStringLiteral("-H"), QStringLiteral("Origin: ") + url(QString())};
    }

    // A web session of the user made by the login route; its id in hex as the cookie carries it, or empty.
    QString webLogin(const QString &userName)
    {
        // The login is sent with neither cookie nor Origin, as a script would send it. Each call
        // asks the server for a session of its own, independent of the framed connections opened
        // in SetUp.
        const HttpAnswer login =
            curl(jsonBody({{QStringLiteral("userName"), userName}, {QStringLiteral("password"), password(userName)}})
                 + QStringList{url(kApi + QStringLiteral("/login"))});
        EXPECT_EQ(login.status, 200) << login.describe();
        // The id must be exactly 64 lowercase hex digits, that is 32 bytes, closed by a semicolon,
        // so a longer value is not cut down to something that looks right. When the header is
        // absent or shaped otherwise, captured(1) is empty, and callers assert that it is not
        // before they use it.
        static const QRegularExpression cookie(QStringLiteral("^TesmarUserSessionId=([0-9a-f]{64});"));
        return cookie.match(QString::fromLatin1(login.header("Set-Cookie"))).captured(1);
    }

    // A plain-text message of the administrator's desktop in the room; its id, or -1.
    qint64 postAsAdmin(const QString &text)
    {
        // The 0 after the room is the parent message: a message that stands in the room itself has
        // none. The refusal test at the end passes a message's id in the same place to make a
        // comment.
        const auto created = m_admin->call<CreateTextMessageResponse>(
            CreateTextMessageRequest(m_admin->nextRequestId(), m_room, 0, TextMessageType::Regular,
                                     TextMarkupType::TextPlain, text, QByteArray()));
        // Both conditions count: the call may bring no answer at all, and an answer may carry an
        // error in place of an id. Either way the caller gets -1, which its check for an id above
        // 0 catches.
        return created && created->error().errorCode() == 0 ? created->createdTextMessageId() : -1;
    }

    static QJsonArray messagesOf(const HttpAnswer &answer)
    {
        return answer.json().value(QStringLiteral("messages")).toArray();
    }
    // The texts are sorted so that a test compares what a page holds and not the order in which
    // the server lists it: a page with "web 2" before "web 1" still equals the list "web 1", "web
    // 2".
    static QStringList textsOf(const HttpAnswer &answer)
    {
        QStringList texts;
        for (const QJsonValue &message : messagesOf(answer))
            texts.append(message.toObject().value(QStringLiteral("text")).toString());
        texts.sort();
        return texts;
    }
    // Takes the first message with exactly this text, so the texts looked up this way have to be
    // unique on the page. A text that is not there gives -1, which cannot be mistaken for a real
    // id.
    static qint64 idOf(const HttpAnswer &answer, const QString &text)
    {
        for (const QJsonValue &message : messagesOf(answer)) {
            if (message.toObject().value(QStringLiteral("text")).toString() == text)
                return message.toObject().value(QStringLiteral("messageId")).toInteger();
        }
        return -1;
    }

    // Holds curl's two output files, the cookie jar and the files to upload. GoogleTest builds a
    // new fixture object for each test, so no test finds another's files here, and the folder goes
    // with the object.
    QTemporaryDir m_dir;
    std::unique_ptr<E2eClient> m_admin;
    std::unique_ptr<E2eClient> m_bob;
    // Made anew in SetUp for each test, which is why tests may compare the whole list of the
    // room's messages and not merely look for their own. The -1 stands until the room exists.
    qint64 m_room = -1;
};

// One session goes through its whole life here: login, list of rooms, posts, paging, a comment,
// logout. The steps build on one another, as the paging needs exactly the three posts before it
// and the comment needs the id that the older page gave.
TEST_F(E2eWebTest, ABrowserSessionReadsAndWritesItsRoomsBesideTheFramedClients)
{
    // curl keeps the cookie in a jar as a browser would: only for https and under the API's path.
    const QString jar = m_dir.filePath(QStringLiteral("cookies.txt"));
    // The jar is read before an exchange and written after it, so the cookie set by the login is
    // sent by the later calls without the test handling it. At the login itself the jar does not
    // exist yet.
    const QStringList session = QStringList{QStringLiteral("-b"), jar, QStringLiteral("-c"), jar} + ownOrigin();
    const HttpAnswer login = curl(session
                                  + jsonBody({{QStringLiteral("userName"), QStringLiteral("bob")},
                                              {QStringLiteral("password"), password(QStringLiteral("bob"))}})
                                  + QStringList{url(kApi + QStringLiteral("/login"))});
    ASSERT_EQ(login.status, 200) << login.describe();
    EXPECT_EQ(login.json().value(QStringLiteral("userId")).toInteger(), m_bob->userId());
    // Beyond the id, the attributes are checked in their order: the path limits the cookie to the
    // API, Secure to https, and HttpOnly hides it from a page's scripts. The captured id is kept
    // for the last check, after the logout.
    const QRegularExpressionMatch cookie =
        QRegularExpression(QStringLiteral("^TesmarUserSessionId=([0-9a-f]{64});Path=/api/v1;Secure;HttpOnly;"))
            .match(QString::fromLatin1(login.header("Set-Cookie")));
    ASSERT_TRUE(cookie.hasMatch()) << login.header("Set-Cookie").constData();

    const HttpAnswer rooms = curl(session + QStringList{url(kApi + QStringLiteral("/rooms"))});
    ASSERT_EQ(rooms.status, 200) << rooms.describe();
    bool listed = false;
    // The id and the name must agree in the same entry; a room of that name with another id does
    // not count, and other rooms in the list do no harm.
    for (const QJsonValue &room : rooms.json().value(QStringLiteral("rooms")).toArray()) {
        listed = listed
            || (room.toObject().value(QStringLiteral("roomId")).toInteger() == m_room
                && room.toObject().value(QStringLiteral("displayName")).toString() == QStringLiteral("Web"));
    }
    EXPECT_TRUE(listed) << rooms.describe();

    for (const char *text : {"web 0", "web 1", "web 2"}) {
        const HttpAnswer posted = curl(session + jsonBody({{QStringLiteral("content"), QLatin1String(text)}})
                                       + QStringList{url(messagesPath())});
        ASSERT_EQ(posted.status, 200) << posted.describe();
    }
    // The administrator's desktop hears of a message posted in the browser like of any other.
    const qint64 bobId = m_bob->userId();
    const auto heard = m_admin->waitForEvent<TextMessageCreatedEvent>(
        [&](const TextMessageCreatedEvent &event) { return event.textMessage().text() == QStringLiteral("web 2"); });
    ASSERT_TRUE(heard) << m_admin->describeReceived();
    EXPECT_EQ(heard->textMessage().userId(), bobId);
    EXPECT_EQ(heard->textMessage().roomId(), m_room);

    // A trace holds until the end of its scope, here the rest of the test. A failure in a later
    // phase therefore prints the earlier phases' traces as well as its own.
    SCOPED_TRACE("paging back from the newest");
    const HttpAnswer newest = curl(session + QStringList{url(messagesPath(QStringLiteral("?direction=back&limit=2")))});
    ASSERT_EQ(newest.status, 200) << newest.describe();
    EXPECT_EQ(textsOf(newest), (QStringList{QStringLiteral("web 1"), QStringLiteral("web 2")}));
    // The cursor is the older message of the first page, and the message it names is not repeated.
    // With web 0, web 1 and web 2 posted and a limit of 2, the first page holds web 1 and web 2,
    // and the page before web 1 holds web 0 alone, although there was room for two.
    const HttpAnswer older =
        curl(session
             + QStringList{url(messagesPath(
                 QStringLiteral("?direction=back&limit=2&cursor=%1").arg(idOf(newest, QStringLiteral("web 1")))))});
    EXPECT_EQ(textsOf(older), QStringList{QStringLiteral("web 0")}) << older.describe();

    SCOPED_TRACE("a comment under the first message");
    const qint64 first = idOf(older, QStringLiteral("web 0"));
    ASSERT_GT(first, 0);
    const QString comments = kApi + QStringLiteral("/messages/%1/comments").arg(first);
    const HttpAnswer commented = curl(session + jsonBody({{QStringLiteral("content"), QStringLiteral("a comment")}})
                                      + QStringList{url(comments)});
    ASSERT_EQ(commented.status, 200) << commented.describe();
    EXPECT_EQ(textsOf(curl(session + QStringList{url(comments)})), QStringList{QStringLiteral("a comment")});
    const auto comment = m_admin->waitForEvent<TextMessageCreatedEvent>([&](const TextMessageCreatedEvent &event) {
        return event.textMessage().text() == QStringLiteral("a comment");
    });
    ASSERT_TRUE(comment);
    // The listing above shows the comment under its message in the web API; this shows that the
    // framed clients are told the same parent, without which a desktop would take it for a message
    // of its own in the room.
    EXPECT_EQ(comment->textMessage().parentTextMessageId(), first);

    SCOPED_TRACE("after the logout the session's cookie opens nothing");
    EXPECT_EQ(
        curl(session + QStringList{QStringLiteral("-X"), QStringLiteral("POST"), url(kApi + QStringLiteral("/logout"))})
            .status,
        200);
    // The id is sent by hand because the jar may have lost the cookie at the logout. The 401 then
    // proves that the server itself has ended the session, and not merely that the browser was
    // told to forget it.
    EXPECT_EQ(curl(sessionCookie(cookie.captured(1)) + QStringList{url(kApi + QStringLiteral("/status"))}).status, 401);
}

TEST_F(E2eWebTest, EveryKindOfCredentialsIsCheckedAndRefusalsSayWhy)
{
    const QString sessionId = webLogin(QStringLiteral("bob"));
    ASSERT_FALSE(sessionId.isEmpty());
    const QString bobBasic = QStringLiteral("bob:") + password(QStringLiteral("bob"));
    const QString status = url(kApi + QStringLiteral("/status"));
    // The cases run in the order listed, and the second Basic login has to follow the first to
    // meet credentials the server has already checked. An empty errorText in a refusal means that
    // the status alone is compared, as for the room that alice is not in.
    const struct {
        const char *label;
        QStringList arguments;
        int status;
        QString errorText; // for refusals
    } cases[] = {
        {"the session cookie", sessionCookie(sessionId) + QStringList{status}, 200, {}},
        {"the session as a Bearer",
         {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + sessionId, status},
         200,
         {}},
        {"Basic credentials", {QStringLiteral("-u"), bobBasic, status}, 200, {}},
        {"Basic credentials, again from memory", {QStringLiteral("-u"), bobBasic, status}, 200, {}},
        {"a wrong Basic password",
         {QStringLiteral("-u"), bobBasic + QLatin1Char('x'), status},
         401,
         QStringLiteral("Invalid user name or password")},
        {"an unknown Bearer",
         {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + QString(64, u'0'), status},
         401,
         QStringLiteral("Wrong Bearer, please renew Web API Access Token")},
        {"no credentials",
         {status},
         400,
         QStringLiteral("The Authorization HTTP-header or TesmarUserSessionId cookie expected")},
        // With the answer the same request without a body gets.
        {"a body without credentials is refused on its head",
         jsonBody({{QStringLiteral("content"), QStringLiteral("anonymous")}}) + QStringList{url(messagesPath())},
         400,
         QStringLiteral("The Authorization HTTP-header or TesmarUserSessionId cookie expected")},
        {"a wrong login password",
         jsonBody(
             {{QStringLiteral("userName"), QStringLiteral("bob")}, {QStringLiteral("password"), QStringLiteral("x")}})
             + QStringList{url(kApi + QStringLiteral("/login"))},
         401, QStringLiteral("The username or password is invalid.")},
        {"a path no route takes",
         {QStringLiteral("-u"), bobBasic, url(kApi + QStringLiteral("/nowhere"))},
         400,
         QStringLiteral("Wrong request path")},
        {"a room of others, answered as a missing one",
         {QStringLiteral("-u"), QStringLiteral("alice:") + password(QStringLiteral("alice")), url(messagesPath())},
         404,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const HttpAnswer answer = curl(c.arguments);
        EXPECT_EQ(answer.status, c.status) << answer.describe();
        // A success must also name the right user, so every case that expects 200 has to use bob's
        // credentials; those of anyone else would fail here even if the server took them.
        if (c.status == 200) {
            EXPECT_EQ(answer.json().value(QStringLiteral("userId")).toInteger(), m_bob->userId()) << answer.describe();
        } else if (!c.errorText.isEmpty()) {
            EXPECT_EQ(answer.errorText(), c.errorText) << answer.describe();
        }
    }
    // One case above sends a message's body without credentials. The administrator is a member of
    // that room and would have been told of the message, so its absence from her events shows that
    // the refusal came before anything was posted.
    EXPECT_TRUE(m_admin
                    ->received<TextMessageCreatedEvent>([](const TextMessageCreatedEvent &event) {
                        return event.textMessage().text() == QStringLiteral("anonymous");
                    })
                    .isEmpty());
    // Credentials are never written to the log.
    EXPECT_FALSE(server().output().contains(sessionId));
    EXPECT_FALSE(server().output().contains(password(QStringLiteral("bob"))));
}

TEST_F(E2eWebTest, AWebSocketFollowsTheRoomsOfItsSessionAndRefusesOtherSites)
{
    const QString sessionId = webLogin(QStringLiteral("bob"));
    ASSERT_FALSE(sessionId.isEmpty());
    const QString client =
        QStringLiteral(TESMAR_SOURCE_DIR "/zuredu_dovado/http_request_processor/tests/websocket_client.py");
    const QStringList common{client, QStringLiteral("--port"), QString::number(port()), QStringLiteral("--cookie"),
                             QStringLiteral("TesmarUserSessionId=") + sessionId};

    // This client is started first and its end is checked further down, while the others connect.
    // They are separate processes, so none holds up another.
    PeerProcess foreign(QStringLiteral("/usr/bin/python3"),
                        common + QStringList{QStringLiteral("--origin"), QStringLiteral("https://elsewhere.example")});
    // Each stream that should stay open is waited for until it says OPEN before the message is
    // posted. A message posted sooner could reach the room before the stream was listening, and
    // the test would wait for an event that had already passed.
    PeerProcess events(QStringLiteral("/usr/bin/python3"),
                       common + QStringList{QStringLiteral("--origin"), url(QString())});
    ASSERT_FALSE(events.waitForLine(QStringLiteral("OPEN")).isEmpty()) << events.output();
    // A second tab of bob's session hears the same; alice, in none of the rooms, nothing.
    PeerProcess secondTab(QStringLiteral("/usr/bin/python3"),
                          common + QStringList{QStringLiteral("--origin"), url(QString())});
    ASSERT_FALSE(secondTab.waitForLine(QStringLiteral("OPEN")).isEmpty()) << secondTab.output();
    const QString aliceSessionId = webLogin(QStringLiteral("alice"));
    ASSERT_FALSE(aliceSessionId.isEmpty());
    PeerProcess outsider(QStringLiteral("/usr/bin/python3"),
                         QStringList{client, QStringLiteral("--port"), QString::number(port()),
                                     QStringLiteral("--cookie"),
                                     QStringLiteral("TesmarUserSessionId=") + aliceSessionId,
                                     QStringLiteral("--origin"), url(QString())});
    ASSERT_FALSE(outsider.waitForLine(QStringLiteral("OPEN")).isEmpty()) << outsider.output();
    // Another site's page is turned away: the socket closes with a policy violation before any event.
    EXPECT_EQ(foreign.waitForLine(QStringLiteral("CLOSED")), QStringLiteral("CLOSED 1008 Origin not allowed"))
        << foreign.output();

    // Text beyond ASCII: the streams' frames carry it as UTF-8, built once for every stream.
    const QString text = QStringLiteral("from the desktop: Gr\u00fc\u00dfe, \u65e5\u672c");
    const auto created = m_admin->call<CreateTextMessageResponse>(
        CreateTextMessageRequest(m_admin->nextRequestId(), m_room, 0, TextMessageType::Regular,
                                 TextMarkupType::TextPlain, text, QByteArray()));
    ASSERT_TRUE(created);
    ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
    const qint64 messageId = created->createdTextMessageId();

    QJsonObject createdEvent;
    // The loop parses all lines received so far on every turn and keeps the event it finds in
    // createdEvent. The 8 is the length of "MESSAGE " with its space; what follows is the JSON.
    // The result of the wait is not used, since the ASSERT below tells the same and prints the
    // stream.
    E2eClient::waitFor([&] {
        for (const QString &line : events.lines(QStringLiteral("MESSAGE "))) {
            const QJsonObject event = QJsonDocument::fromJson(line.mid(8).toUtf8()).object();
            if (event.value(QStringLiteral("type")).toString() == QStringLiteral("TextMessagesCreated"))
                createdEvent = event;
        }
        return !createdEvent.isEmpty();
    });
    ASSERT_FALSE(createdEvent.isEmpty()) << events.output();
    // An event carries a list of messages under its data. One message was posted since the stream
    // opened, so the first entry is the one to compare.
    const QJsonObject message = createdEvent.value(QStringLiteral("data"))
                                    .toObject()
                                    .value(QStringLiteral("messages"))
                                    .toArray()
                                    .first()
                                    .toObject();
    EXPECT_EQ(message.value(QStringLiteral("messageId")).toInteger(), messageId);
    EXPECT_EQ(message.value(QStringLiteral("roomId")).toInteger(), m_room);
    EXPECT_EQ(message.value(QStringLiteral("userId")).toInteger(), m_admin->userId());
    EXPECT_EQ(message.value(QStringLiteral("text")).toString(), text);

    EXPECT_TRUE(foreign.lines(QStringLiteral("MESSAGE")).isEmpty()) << foreign.output();
    // The room's update comes last; by then each stream has been given all it will get of this message.
    const auto roomUpdated = [](const PeerProcess &stream) {
        for (const QString &line : stream.lines(QStringLiteral("MESSAGE "))) {
            if (QJsonDocument::fromJson(line.mid(8).toUtf8()).object().value(QStringLiteral("type")).toString()
                == QStringLiteral("RoomUpdated"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(E2eClient::waitFor([&] { return roomUpdated(events) && roomUpdated(secondTab); }))
        << secondTab.output();
    // The whole lists are compared, so both the content and the order of the events must agree.
    // That is sound only after the wait above: until both streams have had the room's update, one
    // could be a line behind the other.
    EXPECT_EQ(secondTab.lines(QStringLiteral("MESSAGE ")), events.lines(QStringLiteral("MESSAGE ")));
    // Checked after bob's two streams have received everything, so that alice's silence is not
    // just a matter of asking too early.
    EXPECT_TRUE(outsider.lines(QStringLiteral("MESSAGE")).isEmpty()) << outsider.output();

    // The client takes its orders on standard input, and this one makes it close the socket
    // itself. The CLOSED line then shows an orderly end from the client's side, unlike the refusal
    // that ended the foreign stream.
    events.write("close\n");
    EXPECT_FALSE(events.waitForLine(QStringLiteral("CLOSED")).isEmpty()) << events.output();
}
// The event stream carries what a session may read, so it takes a page's origin exactly as the web API's changes
// do: the server's own https page, not the same host and port over plain http, nor another site.
TEST_F(E2eWebTest, AWebSocketTakesTheOriginsTheWebApiTakes)
{
    const QString sessionId = webLogin(QStringLiteral("bob"));
    ASSERT_FALSE(sessionId.isEmpty());
    const QString client =
        QStringLiteral(TESMAR_SOURCE_DIR "/zuredu_dovado/http_request_processor/tests/websocket_client.py");
    // An origin is scheme, host and port together. The first case differs from the server's own
    // page in the scheme alone and must still be refused, which a comparison of host and port
    // would let through.
    const struct {
        const char *label;
        QString origin;
        bool accepted;
    } cases[] = {
        {"the server's host and port over plain http", QStringLiteral("http://127.0.0.1:%1").arg(port()), false},
        {"the server's own page", url(QString()), true},
        {"another site", QStringLiteral("https://elsewhere.example"), false},
    };
    // The streams are kept in the order of the cases, so that the same index finds both in the
    // second loop. They have to outlive the first loop because the message that tells them apart
    // is posted after it.
    std::vector<std::unique_ptr<PeerProcess>> streams;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The cookie is written out here instead of using sessionCookie(), which would add the
        // server's own Origin beside the one under test.
        const HttpAnswer posted =
            curl(QStringList{QStringLiteral("-b"), QStringLiteral("TesmarUserSessionId=") + sessionId,
                             QStringLiteral("-H"), QStringLiteral("Origin: ") + c.origin}
                 + jsonBody({{QStringLiteral("content"), QLatin1String(c.label)}}) + QStringList{url(messagesPath())});
        EXPECT_EQ(posted.status, c.accepted ? 200 : 403) << posted.describe();
        streams.push_back(std::make_unique<PeerProcess>(
            QStringLiteral("/usr/bin/python3"),
            QStringList{client, QStringLiteral("--port"), QString::number(port()), QStringLiteral("--cookie"),
                        QStringLiteral("TesmarUserSessionId=") + sessionId, QStringLiteral("--origin"), c.origin}));
        // A refused stream says OPEN too: the handshake succeeds and the refusal follows as a
        // close with code 1008. OPEN alone therefore does not mean that the origin was accepted.
        ASSERT_FALSE(streams.back()->waitForLine(QStringLiteral("OPEN")).isEmpty()) << streams.back()->output();
        if (!c.accepted) {
            EXPECT_EQ(streams.back()->waitForLine(QStringLiteral("CLOSED")),
                      QStringLiteral("CLOSED 1008 Origin not allowed"))
                << streams.back()->output();
        }
    }

    // The text differs from the labels posted in the loop, so finding it in a stream means this
    // message. It is searched for in the raw output, which works because it holds no quote mark or
    // backslash that JSON would escape.
    const QString text = QStringLiteral("for the streams of bob's session");
    ASSERT_GT(postAsAdmin(text), 0);
    const auto carries = [&text](const PeerProcess &stream) { return stream.standardOutput().contains(text.toUtf8()); };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        if (cases[i].accepted) {
            EXPECT_TRUE(E2eClient::waitFor([&] { return carries(*streams[i]); })) << streams[i]->output();
            streams[i]->write("close\n");
            EXPECT_FALSE(streams[i]->waitForLine(QStringLiteral("CLOSED")).isEmpty()) << streams[i]->output();
        } else {
            EXPECT_TRUE(streams[i]->lines(QStringLiteral("MESSAGE")).isEmpty()) << streams[i]->output();
        }
    }
}

TEST_F(E2eWebTest, PlainHttpIsSentToHttpsOnlyForTheServersOwnNameAndTheBrowserClientIsServed)
{
    // Plain http and https share one port, so the same host and port serve for the request, for
    // the expected Location and for the Host header that curl sends by default.
    const QString own = QStringLiteral("127.0.0.1:%1").arg(port());
    const HttpAnswer redirected = curl({QStringLiteral("http://") + own + QStringLiteral("/some/page?x=1")});
    EXPECT_EQ(redirected.status, 301) << redirected.describe();
    EXPECT_EQ(redirected.header("Location"), QStringLiteral("https://%1/some/page?x=1").arg(own).toLatin1());
    // The request reaches the same port, but its Host header names another site. A redirect built
    // from that name would send the browser there, so the answer has to be 400 and carry no
    // Location at all.
    const HttpAnswer foreign = curl({QStringLiteral("-H"), QStringLiteral("Host: elsewhere.example"),
                                     QStringLiteral("http://") + own + QStringLiteral("/")});
    EXPECT_EQ(foreign.status, 400) << foreign.describe();
    EXPECT_TRUE(foreign.header("Location").isEmpty());
    // A web API request with a body is answered on its head, before the body is read, with the same answers.
    const QStringList post = {QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"),
                              QStringLiteral("{\"text\":\"x\"}")};
    const HttpAnswer postRedirected =
        curl(post + QStringList{QStringLiteral("http://") + own + kApi + QStringLiteral("/rooms/1/messages")});
    EXPECT_EQ(postRedirected.status, 301) << postRedirected.describe();
    EXPECT_EQ(postRedirected.header("Location"),
              (QStringLiteral("https://") + own + kApi + QStringLiteral("/rooms/1/messages")).toLatin1());
    const HttpAnswer postForeign =
        curl(post
             + QStringList{QStringLiteral("-H"), QStringLiteral("Host: elsewhere.example"),
                           QStringLiteral("http://") + own + kApi + QStringLiteral("/rooms/1/messages")});
    EXPECT_EQ(postForeign.status, 400) << postForeign.describe();
    EXPECT_TRUE(postForeign.header("Location").isEmpty());

    const HttpAnswer index = curl({url(QStringLiteral("/"))});
    ASSERT_EQ(index.status, 200) << index.describe();
    EXPECT_TRUE(index.header("Content-Type").startsWith("text/html")) << index.header("Content-Type").constData();
    EXPECT_EQ(index.header("X-Content-Type-Options"), "nosniff");
    EXPECT_TRUE(index.body.contains("id=\"login-form\"")) << index.describe();

    // Nothing outside the client's own files, and no answer names a folder of the server.
    const HttpAnswer escaped =
        curl({QStringLiteral("--path-as-is"), url(QStringLiteral("/../../../../../../etc/passwd"))});
    EXPECT_EQ(escaped.status, 404) << escaped.describe();
    EXPECT_FALSE(escaped.body.contains("root:")) << escaped.describe();
    EXPECT_FALSE(escaped.body.contains(storage().toUtf8())) << escaped.describe();
}

TEST_F(E2eWebTest, AFileSharedByCurlIsDownloadedInRanges)
{
    const QString sessionId = webLogin(QStringLiteral("bob"));
    ASSERT_FALSE(sessionId.isEmpty());
    QByteArray content(200000, Qt::Uninitialized);
    // The array starts uninitialized and is filled in units of 4 bytes: 200000 / 4 = 50000 numbers
    // cover it exactly. With a size that is not a multiple of 4 the last bytes would be left
    // unset.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    const QString upload = m_dir.filePath(QStringLiteral("upload.bin"));
    {
        // The block closes the file before curl opens it; bytes still held in QFile's buffer would
        // be missing from the upload.
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The body is a form of two parts, the message as JSON and the file. The file is called
    // upload.bin on disk but is sent as data.bin, so the name found later in the message is the
    // one the request gave.
    const HttpAnswer shared =
        curl(sessionCookie(sessionId)
             + QStringList{QStringLiteral("-F"),
                           QStringLiteral("message={\"content\":\"with a file\"};type=application/json"),
                           QStringLiteral("-F"), QStringLiteral("file=@%1;filename=data.bin").arg(upload),
                           url(kApi + QStringLiteral("/share-files?roomId=%1").arg(m_room))});
    ASSERT_EQ(shared.status, 200) << shared.describe();

    // The message carries the attachment once its checksum is settled.
    const auto withFile = m_admin->waitForEvent<TextMessageCreatedEvent>([](const TextMessageCreatedEvent &event) {
        return event.textMessage().text() == QStringLiteral("with a file");
    });
    ASSERT_TRUE(withFile) << m_admin->describeReceived();
    EXPECT_EQ(withFile->textMessage().userId(), m_bob->userId());
    qint64 attachmentId = -1;
    // Each turn asks the web API for the room's page again, since the message can be seen before
    // its attachment is. The id stays at -1 until a file named data.bin appears, and the ASSERT
    // below catches a wait that ran out.
    E2eClient::waitFor([&] {
        const HttpAnswer page = curl(sessionCookie(sessionId) + QStringList{url(messagesPath())});
        for (const QJsonValue &message : messagesOf(page)) {
            for (const QJsonValue &attachment : message.toObject().value(QStringLiteral("attachments")).toArray()) {
                if (attachment.toObject().value(QStringLiteral("fileName")).toString() == QStringLiteral("data.bin"))
                    attachmentId = attachment.toObject().value(QStringLiteral("attachmentId")).toInteger();
            }
        }
        return attachmentId > 0;
    });
    ASSERT_GT(attachmentId, 0);

    const QString download = url(kApi + QStringLiteral("/attachments/%1/data.bin").arg(attachmentId));
    const HttpAnswer whole = curl(sessionCookie(sessionId) + QStringList{download});
    ASSERT_EQ(whole.status, 200) << whole.describe();
    EXPECT_EQ(whole.body, content);
    // An uploaded file may be an HTML page written by any member. These headers make a browser
    // save it, keep it from guessing another type, and strip it of the server's origin should it
    // be shown after all.
    EXPECT_TRUE(whole.header("Content-Disposition").startsWith("attachment;"))
        << whole.header("Content-Disposition").constData();
    EXPECT_EQ(whole.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(whole.header("Content-Security-Policy"), "sandbox");

    // Both ends of a range are included, so 1000-1999 is 1000 bytes, the same as mid(1000, 1000).
    // Content-Range gives the range and then the size of the whole file.
    const HttpAnswer range =
        curl(sessionCookie(sessionId) + QStringList{QStringLiteral("-r"), QStringLiteral("1000-1999"), download});
    EXPECT_EQ(range.status, 206) << range.describe();
    EXPECT_EQ(range.body, content.mid(1000, 1000));
    EXPECT_EQ(range.header("Content-Range"), QByteArray("bytes 1000-1999/200000"));

    // A user outside the room gets nothing of the file.
    const HttpAnswer outsider =
        curl({QStringLiteral("-u"), QStringLiteral("alice:") + password(QStringLiteral("alice")), download});
    // The exact status is left open; what counts is that no part of the file arrives. The first 64
    // bytes are random, so they would not turn up in an error text by chance.
    EXPECT_NE(outsider.status, 200);
    EXPECT_FALSE(outsider.body.contains(content.left(64)));
}

// A member of a JSON body is read as the type the API gives it: anything else, or a text that UTF-8 cannot carry (a
// \u escape of half a surrogate pair, which would be stored as something else than was sent), is refused with 400
// naming the member, before anything is stored or told to the room.
TEST_F(E2eWebTest, ABodyMemberOfAnotherTypeOrAnUnpairedSurrogateIsRefusedByNameAndNothingIsStored)
{
    const QString sessionId = webLogin(QStringLiteral("bob"));
    ASSERT_FALSE(sessionId.isEmpty());
    const QStringList session = sessionCookie(sessionId);
    ASSERT_EQ(curl(session + jsonBody({{QStringLiteral("content"), QStringLiteral("parent")}})
                   + QStringList{url(messagesPath())})
                  .status,
              200);
    const qint64 parent = idOf(curl(session + QStringList{url(messagesPath())}), QStringLiteral("parent"));
    ASSERT_GT(parent, 0);

    const QString messages = url(messagesPath());
    const QString comments = url(kApi + QStringLiteral("/messages/%1/comments").arg(parent));
    const QString shareFiles = url(kApi + QStringLiteral("/share-files?roomId=%1").arg(m_room));
    const QString login = url(kApi + QStringLiteral("/login"));
    const QString part = m_dir.filePath(QStringLiteral("message.json"));
    const struct {
        const char *label;
        QString url;
        const char *json; // the body, or the message part of a shared file's body
        const char *member;
    } cases[] = {
        {"a number as the text", messages, R"({"content":42})", "content"},
        {"an array as the text", messages, R"({"content":["a"]})", "content"},
        {"an object as the text", messages, R"({"content":{"text":"a"}})", "content"},
        {"null as the text", messages, R"({"content":null})", "content"},
        {"true as the text", messages, R"({"content":true})", "content"},
        {"a lone high surrogate", messages, R"({"content":"a\ud800b"})", "content"},
        {"a low surrogate before a high one", messages, R"({"content":"a\udc00\ud800b"})", "content"},
        {"a comment's text as a number", comments, R"({"content":7})", "content"},
        {"a comment ending in half a pair", comments, R"({"content":"x\ud83d"})", "content"},
        {"a shared message's text as a number", shareFiles, R"({"content":42})", "content"},
        {"a shared message with a lone surrogate", shareFiles, R"({"content":"\udfff"})", "content"},
        {"a user name as a number", login, R"({"userName":42,"password":"x"})", "userName"},
        {"a password as an array", login, R"({"userName":"bob","password":["x"]})", "password"},
        {"a password with a lone surrogate", login, R"({"userName":"bob","password":"\ud800"})", "password"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList body = jsonText(QString::fromUtf8(c.json));
        // The route for sharing files takes a form and not a bare JSON body. The JSON goes through
        // a file because quotes and semicolons mean something to curl inside a form argument, and
        // the less-than sign sends the file's content as an ordinary field without a file name.
        if (c.url == shareFiles) {
            QFile file(part);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.json);
            file.close();
            body = {QStringLiteral("-F"), QStringLiteral("message=<%1;type=application/json").arg(part)};
        }
        const HttpAnswer answer = curl(session + body + QStringList{c.url});
        EXPECT_EQ(answer.status, 400) << answer.describe();
        // The member's name is looked for with its quotation marks, so a message that merely uses
        // the word, as "content" might be, does not pass for one that names the member.
        EXPECT_TRUE(answer.errorText().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.member))))
            << answer.describe();
    }

    // Events reach a connection in order: once the room's members have heard of the next message, they have heard
    // of everything stored before it.
    const QString after = QStringLiteral("after the refusals");
    ASSERT_EQ(curl(session + jsonBody({{QStringLiteral("content"), after}}) + QStringList{messages}).status, 200);
    for (E2eClient *member : {m_admin.get(), m_bob.get()}) {
        ASSERT_TRUE(member->waitForEvent<TextMessageCreatedEvent>([&](const TextMessageCreatedEvent &event) {
            return event.textMessage().text() == after;
        })) << member->describeReceived();
        // These texts stay in the order in which the events came, unlike those from textsOf().
        // Exactly two are expected, so a refused body that had been announced to the room would
        // show up as a third between them.
        QStringList heard;
        for (const auto &event : member->received<TextMessageCreatedEvent>())
            heard.append(event->textMessage().text());
        EXPECT_EQ(heard, (QStringList{QStringLiteral("parent"), after})) << member->describeReceived();
    }
    EXPECT_EQ(textsOf(curl(session + QStringList{messages})), (QStringList{after, QStringLiteral("parent")}));
    // The comments are asked for separately: a refused comment that had been stored would belong
    // under the parent message, where the room's own list need not show it.
    EXPECT_TRUE(messagesOf(curl(session + QStringList{comments})).isEmpty());
}

// The browser client in headless Chromium against the real program: bob logs in, follows the room "Browser" and
// sees a message that the administrator's desktop posts; then he posts, comments, attaches and downloads a file
// and logs out. A failure leaves the screenshot, the page and the browser's console in e2e_browser_artifacts/ of
// the test's build folder.
TEST_F(E2eWebTest, TheBrowserClientWorksBesideADesktopClient)
{
    const qint64 room = createPublicRoom(*m_admin, QStringLiteral("Browser"), {m_bob->userId()});
    ASSERT_GT(room, 0);
    // The number makes the text differ from run to run, so the browser cannot find it anywhere but
    // in the message posted below.
    const QString text = QStringLiteral("posted from the desktop %1").arg(QRandomGenerator::global()->generate());
    PeerProcess browser(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(TESMAR_SOURCE_DIR "/zuredu_dovado/http_request_processor/tests/browser/web_client_scenario.py"),
         QStringLiteral("--url"), url(QStringLiteral("/")), QStringLiteral("--user"), QStringLiteral("bob"),
         QStringLiteral("--password"), password(QStringLiteral("bob")), QStringLiteral("--room"),
         QStringLiteral("Browser"), QStringLiteral("--expect-text"), text, QStringLiteral("--timeout"),
         QString::number(waitCeilingMs(20000) / 1000), QStringLiteral("--artifacts-dir"),
         QDir::current().filePath(QStringLiteral("e2e_browser_artifacts"))});
    // The script reports the id of the room it has opened, and the message is posted only after
    // that. The page then has to show it from the live event and cannot simply load it with the
    // room. The ceiling is long because it covers the start of Chromium and the login.
    const QString ready = browser.waitForLine(QStringLiteral("READY "), 120000);
    ASSERT_EQ(ready, QStringLiteral("READY %1").arg(room)) << browser.output();

    const auto created = m_admin->call<CreateTextMessageResponse>(CreateTextMessageRequest(
        m_admin->nextRequestId(), room, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, QByteArray()));
    ASSERT_TRUE(created);
    ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();

    ASSERT_TRUE(browser.waitForEnd(180000)) << browser.output();
    EXPECT_TRUE(browser.succeeded()) << browser.output();
    EXPECT_FALSE(browser.lines(QStringLiteral("PASS")).isEmpty()) << browser.output();
    // What the browser posted reached the desktop too.
    EXPECT_TRUE(m_admin->waitForEvent<TextMessageCreatedEvent>([&](const TextMessageCreatedEvent &event) {
        return event.textMessage().roomId() == room
            && event.textMessage().text().startsWith(QStringLiteral("typed in the browser"));
    })) << m_admin->describeReceived();
}

// A page of another site in the same browser posts a form to the login, typed text/plain and named so that its
// body reads as JSON: with alice's right password it would log bob's browser into her account (what he then wrote
// would land there), with a wrong one it would log him out. Neither touches his cookie: the form is no JSON, and it
// comes from another site.
TEST_F(E2eWebTest, APageOfAnotherSiteNeitherLogsTheBrowserInNorOut)
{
    const ProcessResult run = runBrowserCheck(
        QStringLiteral("foreign-login"), QStringLiteral("bob"),
        {QStringLiteral("--attacker"), QStringLiteral("alice"), QStringLiteral("--attacker-password"),
         password(QStringLiteral("alice"))},
        QStringLiteral("e2e_foreign_login_artifacts"));
    std::cout << "[figures] " << run.standardOutput.toStdString() << std::endl;
    // Both the exit code and the word PASS are asked for, so a script that ended quietly before
    // its last step does not count as a success.
    EXPECT_EQ(run.exitCode, 0) << run.output().toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QLatin1String("PASS"))) << run.output().toStdString();
}

// The browser reads a message while its author is still adding files to it: a larger file first and a PNG, each
// with its checksum, its chunks and, for the picture, its thumbnail. The read mark it was answered 200 for stays,
// and the reader's other connection sees it.
TEST_F(E2eWebTest, AReadMarkOfAMessageWithTwoFilesIsKept)
{
    // A second connection of bob's beside m_bob, opened before the message exists, so that it
    // hears every change from the start. It stands for the reader's other device.
    const auto bobsDesktop = loginAs(QStringLiteral("bob"));
    const qint64 messageId = postAsAdmin(QStringLiteral("two files"));
    ASSERT_GT(messageId, 0);
    QByteArray large(300000, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(large.data()), large.size() / 4);
    QByteArray png;
    {
        // A real picture is encoded in memory. The same bytes serve twice, as the attached file
        // and as its own thumbnail.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // No answer gives a null Attachment, which the caller's isNull() check reports; an ASSERT
    // cannot stand in a lambda that returns a value.
    const auto attach = [&](const QString &fileName, const QByteArray &content) {
        const auto created = m_admin->call<CreateAttachmentResponse>(
            CreateAttachmentRequest(m_admin->nextRequestId(), m_room, messageId, fileName, content.size()));
        return created ? created->attachment() : Attachment();
    };
    const auto upload = [&](const Attachment &attachment, const QByteArray &content) {
        const auto checksum = m_admin->call<SetAttachmentFileChecksumResponse>(
            SetAttachmentFileChecksumRequest(m_admin->nextRequestId(), attachment.attachmentId(),
                                             QCryptographicHash::hash(content, QCryptographicHash::Sha1)));
        ASSERT_TRUE(checksum);
        ASSERT_EQ(checksum->error().errorCode(), 0) << checksum->error().errorText().toStdString();
        // The checksum goes first and the content follows in pieces of 64 KiB. For 300000 bytes
        // the offsets are 0, 65536, 131072, 196608 and 262144; mid() cuts the last piece to the
        // 37856 bytes left. The picture, being smaller than one piece, goes in a single request.
        for (qint64 offset = 0; offset < content.size(); offset += 65536) {
            const auto chunk = m_admin->call<AppendAttachmentChunkResponse>(AppendAttachmentChunkRequest(
                m_admin->nextRequestId(), attachment.attachmentId(), offset, content.mid(offset, 65536)));
            ASSERT_TRUE(chunk);
            ASSERT_EQ(chunk->chunkError(), AppendAttachmentChunkError::NoError);
        }
    };
    const Attachment file = attach(QStringLiteral("report.bin"), large);
    ASSERT_FALSE(file.isNull());
    upload(file, large);

    // The browser shows the message and marks it.
    const QString bobBasic = QStringLiteral("bob:") + password(QStringLiteral("bob"));
    // Basic credentials are sent with each request by the caller itself, so no Origin is needed
    // here, unlike with the session's cookie.
    const HttpAnswer read = curl({QStringLiteral("-u"), bobBasic, QStringLiteral("-X"), QStringLiteral("POST"),
                                  url(kApi + QStringLiteral("/messages/%1/read").arg(messageId))});
    ASSERT_EQ(read.status, 200) << read.describe();
    const auto readByBob = [&](const TextMessageChangedEvent &event) {
        return event.textMessage().textMessageId() == messageId
            && event.textMessage().properties().textMessageReadTimestamps().contains(m_bob->userId());
    };
    // The wait sets the order the test is about: the mark is stored and announced before the
    // picture's requests begin. Each of those changes the message again and must carry the mark
    // along.
    ASSERT_TRUE(bobsDesktop->waitForEvent<TextMessageChangedEvent>(readByBob)) << bobsDesktop->describeReceived();

    const Attachment picture = attach(QStringLiteral("screen.png"), png);
    ASSERT_FALSE(picture.isNull());
    upload(picture, png);
    const auto thumbnail = m_admin->call<SetAttachmentThumbnailResponse>(
        SetAttachmentThumbnailRequest(m_admin->nextRequestId(), picture.attachmentId(), png));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->error().errorCode(), 0) << thumbnail->error().errorText().toStdString();

    // What the server keeps, and the last the reader's other connection heard of the message.
    const auto stored =
        bobsDesktop->call<TextMessagesResponse>(TextMessagesRequest(bobsDesktop->nextRequestId(), {messageId}));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->textMessages().size(), 1);
    EXPECT_TRUE(stored->textMessages().at(0).properties().textMessageReadTimestamps().contains(m_bob->userId()))
        << stored->textMessages().at(0).toString().toStdString();
    // Changes from before the mark rightly lack it, so only the last one is checked. The stored
    // message and the last event are both needed, since a client keeps what it was last told.
    const auto changes = bobsDesktop->received<TextMessageChangedEvent>(
        [&](const TextMessageChangedEvent &event) { return event.textMessage().textMessageId() == messageId; });
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_TRUE(readByBob(*changes.last())) << changes.last()->toString().toStdString();
}

// A read mark for a message of a room the reader is not in is answered as one for a missing message, and nothing is
// stored.
TEST_F(E2eWebTest, AReadMarkOfAMessageTheUserMayNotSeeIsRefused)
{
    const auto alice = loginAs(QStringLiteral("alice"));
    const qint64 messageId = postAsAdmin(QStringLiteral("not for alice"));
    ASSERT_GT(messageId, 0);

    const HttpAnswer read =
        curl({QStringLiteral("-u"), QStringLiteral("alice:") + password(QStringLiteral("alice")), QStringLiteral("-X"),
              QStringLiteral("POST"), url(kApi + QStringLiteral("/messages/%1/read").arg(messageId))});
    EXPECT_EQ(read.status, 404) << read.describe();
    // The same request over the framed protocol. Its error names the message's id, so the refusal
    // is about this message and not about the request's form.
    const auto framed = alice->call<SetTextMessagesReadTimestampsResponse>(
        SetTextMessagesReadTimestampsRequest(alice->nextRequestId(), {messageId}, {}));
    ASSERT_TRUE(framed);
    EXPECT_NE(framed->error().errorCode(), 0);
    EXPECT_TRUE(framed->error().errorText().contains(QString::number(messageId)))
        << framed->error().errorText().toStdString();

    // The administrator asks, because alice would be shown nothing of the message. The marks are
    // kept by user id, so the check looks for hers alone and would not mind anyone else's.
    const auto stored = m_admin->call<TextMessagesResponse>(TextMessagesRequest(m_admin->nextRequestId(), {messageId}));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->textMessages().size(), 1);
    EXPECT_FALSE(stored->textMessages().at(0).properties().textMessageReadTimestamps().contains(alice->userId()));
}

// An outsider's request leaves the same trace whichever transport brings it: one denial line for each, the framed
// refusal and the web API's 404 alike.
TEST_F(E2eWebTest, AnOutsidersRefusalLeavesTheSameTraceOnBothTransports)
{
    const auto alice = loginAs(QStringLiteral("alice"));
    const qint64 messageId = postAsAdmin(QStringLiteral("not for alice either"));
    ASSERT_GT(messageId, 0);
    const QStringList basic{QStringLiteral("-u"), QStringLiteral("alice:") + password(QStringLiteral("alice"))};
    // No answer at all does not count as a refusal: the pointer must be set and its error code
    // must differ from 0.
    const auto isRefused = [](const auto &answer) { return answer && answer->error().errorCode() != 0; };
    const auto web = [&](const char *method, const QString &path) {
        return basic + QStringList{QStringLiteral("-X"), QLatin1String(method), url(kApi + path.arg(messageId))};
    };
    // Both requests are stored here and run in the loop, the framed one as a function and the
    // other as curl's arguments. Run while the list was being built, they would write their lines
    // before the first count was taken.
    struct Case {
        const char *type;
        std::function<bool()> framed;
        QStringList web;
    };
    const QList<Case> cases = {
        {"DeleteTextMessageRequest",
         [&] {
             return isRefused(
                 alice->call<DeleteTextMessageResponse>(DeleteTextMessageRequest(alice->nextRequestId(), messageId)));
         },
         web("DELETE", QStringLiteral("/messages/%1"))},
        {"SetTextMessagesReadTimestampsRequest",
         [&] {
             return isRefused(alice->call<SetTextMessagesReadTimestampsResponse>(
                 SetTextMessagesReadTimestampsRequest(alice->nextRequestId(), {messageId}, {})));
         },
         web("POST", QStringLiteral("/messages/%1/read"))},
        {"CreateTextMessageRequest",
         [&] {
             return isRefused(alice->call<CreateTextMessageResponse>(
                 CreateTextMessageRequest(alice->nextRequestId(), m_room, messageId, TextMessageType::Regular,
                                          TextMarkupType::TextPlain, QStringLiteral("a comment"), QByteArray())));
         },
         web("POST", QStringLiteral("/messages/%1/comments"))
             + jsonBody({{QStringLiteral("content"), QStringLiteral("a comment")}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The line names the framed protocol's request type for both transports, so one text finds
        // the trace of the web request too.
        const QString denial = QStringLiteral("Permission denied, operation '%1', user 'alice'").arg(c.type);
        // The server's output grows through the test and may already hold such lines, so the
        // counts are taken relative to this one.
        const qsizetype before = server().output().count(denial);
        ASSERT_TRUE(c.framed());
        EXPECT_TRUE(E2eClient::waitFor([&] { return server().output().count(denial) == before + 1; }));
        const HttpAnswer answer = curl(c.web);
        EXPECT_EQ(answer.status, 404) << answer.describe();
        // The wait takes two or more and the check after it takes exactly two. With a wait for
        // exactly two, a surplus line would look like a timeout; this way it is reported as a
        // wrong count.
        EXPECT_TRUE(E2eClient::waitFor([&] { return server().output().count(denial) >= before + 2; }))
            << server().output().count(denial) - before;
        EXPECT_EQ(server().output().count(denial), before + 2);
    }
}

} // namespace
