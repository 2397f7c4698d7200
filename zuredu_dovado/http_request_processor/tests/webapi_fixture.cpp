/*
 * Brings up a server with its web API for each test and gives tests the clients to talk to it. A
 * connection accepted by the server goes to the HTTP server object, whose parsed requests go by
 * signal to the dispatcher. Users, rooms and sessions are written straight into the server's
 * storage or engine, and the header builders turn a session id or password into credentials that a
 * call then carries. Calls block the test until the answer is there, while the event loop keeps
 * turning for client and server alike.
 */
#include "webapi_fixture.h"

#include "authentication/user_authenticator.h"
#include "request_context/tesmar_http_server.h"
#include "http_request_context.h"
#include "routes/web_api_dispatcher.h"

#include "engine.h"
#include "password_store.h"
#include "test_timing.h"
#include "user_dao.h"
#include "user_engine.h"
#include "user_session.h"

#include <QEventLoop>
#include <QHash>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslError>
#include <QTimer>

#include <algorithm>

using namespace http_request_processor_impl;

// The base SetUp comes first because server() and m_processor are used right after it. The HTTP
// server, authenticator and dispatcher are children of the server, whereas m_network has no parent
// and is deleted in TearDown.
void WebApiFixture::SetUp()
{
    ProcessorFixture::SetUp();
    m_httpServer = new TesmarHttpServer(server(), m_processor, server());
    m_authenticator = new UserAuthenticator(server(), server());
    m_authenticator->setLoginThrottle(&m_throttle);
    m_dispatcher = new WebApiDispatcher(server(), m_authenticator, server());
    m_httpServer->setWebApiDispatcher(m_dispatcher);
    QObject::connect(server(), &ZureduDovado::newHttpConnection, m_httpServer, &HttpServer::handleIncomingConnection);
    QObject::connect(m_httpServer, &HttpServer::httpRequest, m_dispatcher, &WebApiDispatcher::dispatch);
    m_network = new QNetworkAccessManager;
}

void WebApiTeamFixture::SetUp()
{
    WebApiFixture::SetUp();
    m_ann = addUser(QStringLiteral("ann"), kPassword);
    m_bob = addUser(QStringLiteral("bob"), kPassword);
    m_carol = addUser(QStringLiteral("carol"), kPassword);
    m_room = insertRoom(QStringLiteral("team")).roomId();
    addMember(m_ann, m_room);
    addMember(m_bob, m_room);
    // Needs the running server, since cookie() puts the port into the Origin header.
    m_annSession = cookie(newSessionId(m_ann));
}

void WebApiFixture::TearDown()
{
    delete m_network;
    m_network = nullptr;
    // The throttle outlives the authenticator, which the server takes with it.
    m_authenticator->setLoginThrottle(nullptr);
    ProcessorFixture::TearDown();
}

QString WebApiFixture::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

// Returns the first match, ignoring case. An absent header and one with an empty value both give
// an empty array; hasHeader tells them apart.
QByteArray WebApiFixture::Reply::header(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

bool WebApiFixture::Reply::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &pair) { return pair.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// A timeout fails the test without ending it, and the reply is still read: with no status line
// received, the attribute is invalid and status becomes 0. A body that isn't a JSON object leaves
// json empty, with the raw bytes still in body.
WebApiFixture::Reply WebApiFixture::call(const QByteArray &method, const QString &path, const QByteArray &body,
                                         const Headers &headers)
{
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    // A test can send another content type by passing its own header; a request without a body
    // gets none.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_network->sendCustomRequest(request, method, body);
    // Qt drops the connection on a certificate error unless the errors are ignored while this
    // signal is being handled.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &) {
        reply->ignoreSslErrors();
    });
    const bool finished = waitFor([reply] { return reply->isFinished(); });
    Reply result;
    EXPECT_TRUE(finished) << method.constData() << ' ' << qPrintable(path);
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    result.json = QJsonDocument::fromJson(result.body).object();
    reply->deleteLater();
    return result;
}

// An empty object is sent as "{}", so even then the request has a body and the JSON content type.
WebApiFixture::Reply WebApiFixture::post(const QString &path, const QJsonObject &body, const Headers &headers)
{
    return call("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
}

qint64 WebApiFixture::addUser(const QString &userName, const QString &password, bool isAdmin,
                              UserStatus::Value status)
{
    // Each stored form costs a memory-hard hash: one per password for the whole program.
    static QHash<QString, QString> storedForms;
    if (!storedForms.contains(password))
        storedForms.insert(password, PasswordStore::makeStoredForm(User::passwordHashFromPassword(password)));
    UserDao *dao = storage()->userDao();
    const qint64 userId = dao->nextUserId();
    dao->insertOrReplaceUser(
        User(userId, userName, storedForms.value(password), status, isAdmin, UserProperties(), 100, 200));
    return userId;
}

// Rewrites the whole row with the other fields copied. A user fresh from addUser, last modified at
// 200, is stored with 201.
void WebApiFixture::setUserStatus(qint64 userId, UserStatus::Value status)
{
    const User user = engine()->userEngine()->userByUserId(userId);
    storage()->userDao()->insertOrReplaceUser(User(user.userId(), user.userName(), user.passwordHash(), status,
                                                   user.isAdmin(), user.properties(), user.createdUtcMillis(),
                                                   user.lastModifiedUtcMillis() + 1));
}

// The id is raw bytes; cookie and bearer do the hex encoding.
QByteArray WebApiFixture::newSessionId(qint64 userId)
{
    return createSession(userId, ClientType::Web)->userSessionId();
}

WebApiFixture::Headers WebApiFixture::cookie(const QByteArray &userSessionId) const
{
    return {{"Cookie", "TesmarUserSessionId=" + userSessionId.toHex()}, {"Origin", baseUrl().toLatin1()}};
}

WebApiFixture::Headers WebApiFixture::bearer(const QByteArray &secret)
{
    return {{"Authorization", "Bearer " + secret.toHex()}};
}

// For example, "ann" with "pw" joins to "ann:pw" and is sent as "YW5uOnB3".
WebApiFixture::Headers WebApiFixture::basic(const QString &userName, const QString &password)
{
    return {{"Authorization", "Basic " + (userName + QLatin1Char(':') + password).toUtf8().toBase64()}};
}

// The arguments reach curl unchanged, so they must hold the full URL, built from baseUrl().
int WebApiFixture::curl(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // curl takes whole seconds: a ceiling of 20000 ms becomes 20.
    process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sk"), QStringLiteral("--max-time"),
                                                       QString::number(waitCeilingMs(20000) / 1000)}
                                              + arguments);
    // QProcess::waitForFinished would block this thread's event loop, which the HTTP server needs
    // to answer curl.
    const bool done = waitFor([&process] { return process.state() == QProcess::NotRunning; });
    EXPECT_TRUE(done);
    *output = process.readAllStandardOutput();
    return process.exitCode();
}
