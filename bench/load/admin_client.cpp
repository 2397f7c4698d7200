/*
 * Drives one administrator session over TLS and matches answers to requests by their ids. pump()
 * is the only place where answers come in: it waits on the socket, services the connection and
 * files each response in m_answers, from which call() and pipeline() take theirs. Nothing runs in
 * the background, so answers arrive only while one of these methods is pumping. connectAndLogin()
 * comes first, and readUsers() builds on call().
 */
#include "admin_client.h"

#include "client_type.h"
#include "handshake_request.h"
#include "handshake_response.h"
#include "login_request.h"
#include "login_response.h"
#include "users_by_user_ids_request.h"
#include "users_by_user_ids_response.h"

#include <QDeadlineTimer>

#include <poll.h>

using namespace client_server_protocol;

// Each of the three steps, TLS, handshake and login, gets the full timeoutMs, so 5000 can add up
// to about 15 seconds.
bool AdminClient::connectAndLogin(SSL_CTX *context, quint16 port, const QString &userName, const QString &password,
                                  int timeoutMs, QString *error)
{
    if (!m_connection.open(context, port)) {
        *error = QStringLiteral("no socket");
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (m_connection.state() == LoadConnection::State::Handshaking && !deadline.hasExpired())
        pump(50);
    if (!m_connection.isOpen()) {
        *error = QStringLiteral("no TLS connection");
        return false;
    }
    const auto handshake =
        call(HandshakeRequest(nextRequestId(), 21, HostPort(), NetworkMessageType::allTypes().values()), timeoutMs);
    if (!handshake || handshake->error().errorCode() != 0) {
        *error = QStringLiteral("handshake refused");
        return false;
    }
    const auto login = std::dynamic_pointer_cast<LoginResponse>(
        call(LoginRequest(nextRequestId(), userName, password, ClientType::Windows, QString(), true), timeoutMs));
    if (!login || login->status() != LoginResponseStatus::Success) {
        *error = QStringLiteral("login of %1 refused: %2").arg(userName, login ? login->toString() : QString());
        return false;
    }
    return true;
}

bool AdminClient::pump(int timeoutMs)
{
    // POLLOUT is requested only while output is pending; an idle socket is nearly always writable
    // and would end each poll at once.
    pollfd descriptor{m_connection.fd(), short(POLLIN | (m_connection.hasPendingOutput() ? POLLOUT : 0)), 0};
    ::poll(&descriptor, 1, timeoutMs);
    QList<QByteArray> payloads;
    const LoadConnection::State state = m_connection.service(&payloads);
    for (const QByteArray &payload : payloads) {
        std::shared_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        if (auto response = std::dynamic_pointer_cast<Response>(message))
            m_answers.insert(response->requestId(), response);
    }
    return state != LoadConnection::State::Closed;
}

std::shared_ptr<Response> AdminClient::call(const Request &request, int timeoutMs)
{
    m_connection.send(request);
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_answers.contains(request.requestId())) {
        if (deadline.hasExpired() || !pump(20))
            return nullptr;
    }
    return m_answers.take(request.requestId());
}

bool AdminClient::pipeline(int count, int window, const std::function<std::unique_ptr<Request>(int)> &make,
                           const std::function<void(int, const Response *)> &done, int timeoutMs)
{
    // Maps request ids to indexes. With a window of 2, requests 0 and 1 go out together and 2
    // follows once either is answered.
    QHash<quint32, int> waiting;
    int next = 0;
    QDeadlineTimer deadline(timeoutMs);
    while (next < count || !waiting.isEmpty()) {
        while (next < count && waiting.size() < window) {
            const std::unique_ptr<Request> request = make(next);
            waiting.insert(request->requestId(), next);
            m_connection.send(*request);
            ++next;
        }
        const bool open = pump(20);
        for (auto it = waiting.begin(); it != waiting.end();) {
            // take() gives null for an id without an answer, so it is both the test and the
            // removal.
            if (const auto answer = m_answers.take(it.key())) {
                done(it.value(), answer.get());
                it = waiting.erase(it);
                // Each answer restarts the limit, so it bounds the silence between answers, not
                // the whole run.
                deadline.setRemainingTime(timeoutMs);
            } else {
                ++it;
            }
        }
        if (!open || deadline.hasExpired()) {
            // Requests already sent are reported as unanswered; those not yet made get no call to
            // done.
            for (const int index : std::as_const(waiting))
                done(index, nullptr);
            return false;
        }
    }
    return true;
}

QList<LoadUser> readUsers(AdminClient &admin, int wanted)
{
    constexpr qint64 kChunk = 1000;
    QList<LoadUser> users;
    int emptyChunks = 0;
    // Ends after three empty chunks in a row, so smaller gaps in the ids are bridged. The id bound
    // grows with the demand: for 50 users it is 15,000. The result may hold fewer than wanted.
    for (qint64 first = 1; users.size() < wanted && emptyChunks < 3 && first < 100LL * wanted + 10000;
         first += kChunk) {
        QList<qint64> ids;
        for (qint64 id = first; id < first + kChunk; ++id)
            ids.append(id);
        const auto answer = std::dynamic_pointer_cast<UsersByUserIdsResponse>(
            admin.call(UsersByUserIdsRequest(admin.nextRequestId(), ids)));
        if (!answer)
            break;
        const QList<::User> &found = answer->users().users();
        emptyChunks = found.isEmpty() ? emptyChunks + 1 : 0;
        for (const ::User &user : found) {
            if (!user.isAdmin() && user.status() == UserStatus::Active && users.size() < wanted)
                users.append(LoadUser{user.userId(), user.userName()});
        }
    }
    return users;
}
