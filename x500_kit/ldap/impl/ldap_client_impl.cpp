/*
 * Runs an LDAP session over one socket, driven by the Qt event loop. A request takes the next
 * message id and is written at once; searches and operations return a handle that stays InProgress
 * until its answer, a failure or a time-out. Received bytes gather in m_readBuffer, from which
 * readingPass() cuts one message per turn and emits it as newLDAPMessage; the client picks out its
 * bind answer, and the handles pick theirs by id. The calls must come in the order connect(),
 * bind(), operations, because m_state gates them: bind() needs Connected and operations need
 * Bound.
 */
#include "ldap_client_impl.h"

#include "ldap_socket.h"

#include <QDebug>

namespace ldap_impl {

namespace {

// Lets add() and modify() refuse a request before it takes a message id; the operation name serves
// the log line only.
bool hasEmptyAttribute(const QList<LdapAttribute> &attributes, const char *operation)
{
    for (const LdapAttribute &attribute : attributes) {
        if (attribute.values.isEmpty()) {
            qCritical().noquote() << QStringLiteral("Can't do LDAP %1 operation with empty LdapAttribute values, "
                                                    "LdapAttribute name: ")
                                             .arg(QLatin1String(operation))
                                         + attribute.type;
            return true;
        }
    }
    return false;
}

// What an entry holds: its name, attribute types and values.
qsizetype entryBytes(const LdapSearchResultEntry &entry)
{
    // Container overhead is not counted. A name of 20, one type of 4 and two values of 10 and 12
    // bytes give 46.
    qsizetype bytes = entry.objectName.size();
    for (const LdapAttribute &attribute : entry.attributes) {
        bytes += attribute.type.size();
        for (const QByteArray &value : attribute.values)
            bytes += value.size();
    }
    return bytes;
}

// The states in which a waiting handle fails. Connected is not among them, so after unbind() a
// pending handle goes on waiting for its answer, its time-out or a later failed state.
bool isFailedClientState(LdapClient::State state)
{
    return state == LdapClient::Disconnected || state == LdapClient::BindFailed || state == LdapClient::Error;
}

} // namespace

// The socket exists from the start, so m_socket can be used before connect(). The client
// subscribes to its own signal before any handle can exist, and Qt calls slots in the order of
// connection, so it handles a message ahead of its handles.
LDAPClientImpl::LDAPClientImpl(QObject *parent)
    : LdapClient(parent)
    , m_socket(new LDAPSocket(this))
{
    QObject::connect(this, &LDAPClientImpl::newLDAPMessage, this, &LDAPClientImpl::onNewLDAPMessage);
    m_bindTimer.setSingleShot(true);
    QObject::connect(&m_bindTimer, &QTimer::timeout, this, &LDAPClientImpl::onBindTimeout);
}

LDAPClientImpl::~LDAPClientImpl()
{
    // The socket goes down with its QObject base, after this class: nothing it says then may reach us.
    QObject::disconnect(m_socket, nullptr, this, nullptr);
}

// Leaves m_state at Disconnected until onSocketReady(), so a second call made before then is
// accepted and replaces the first attempt with a new socket.
void LDAPClientImpl::connect(const QString &host, quint16 port, bool useTls)
{
    if (m_state != Disconnected)
        return;
    if (port == 389 && useTls)
        qWarning() << "You set LDAP port 389 AND using SSL, double check that you NEED SSL for this port.";
    if (port == 636 && !useTls)
        qWarning() << "You set LDAP port 636 AND NOT using SSL, double check that you DON'T NEED SSL for this port.";

    delete m_socket;
    m_socket = new LDAPSocket(this);
    // Whatever the directory sends waits in the kernel until a message is taken: a flood does not pile up here.
    m_socket->setReadBufferSize(ReadChunkSize);
    m_useTls = useTls;
    // With TLS the client becomes Connected on encrypted, not on connected: bind() acts only in
    // Connected, so no password can be written before the handshake is done.
    if (useTls)
        QObject::connect(m_socket, &QSslSocket::encrypted, this, &LDAPClientImpl::onSocketReady);
    else
        QObject::connect(m_socket, &QAbstractSocket::connected, this, &LDAPClientImpl::onSocketReady);
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this, &LDAPClientImpl::onSocketError);
    QObject::connect(m_socket, &QAbstractSocket::disconnected, this, &LDAPClientImpl::onSocketDisconnected);
    QObject::connect(m_socket, &QIODevice::readyRead, this, &LDAPClientImpl::onSocketReadyRead);
    m_socket->connectToDirectory(host, port, useTls);
}

// Returns the id by which the answer will be recognised. Answers are read on a later turn of the
// event loop, so a handle built right after this call still subscribes in time.
qint32 LDAPClientImpl::send(const LDAPMessage &message)
{
    m_socket->write(LDAPPacket::fromMessage(message).toByteArray());
    return message.messageId();
}

void LDAPClientImpl::bind(const QString &dn, const QString &password)
{
    if (m_state != Connected)
        return;
    if (password.isEmpty()) {
        // A simple bind without a password is an anonymous one, which directories answer with Success.
        qWarning().noquote() << "LDAP bind refused before sending: empty password, DN:" << dn;
        // Forgets an earlier bind that is still unanswered, so its late answer cannot make the
        // client Bound after this refusal.
        m_bindMessageId = -1;
        // On the next turn: the caller is usually inside its own handler of stateChanged.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The connection may have dropped before this turn came; then Disconnected must
                // not be overwritten with BindFailed.
                if (m_state == Connected)
                    setState(BindFailed);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!m_useTls)
        qWarning().noquote() << "LDAP bind sends a password without TLS, connection:" << m_socket->peerText();
    // Only the latest bind counts: a second call while one is pending replaces the id and restarts
    // the timer, and the earlier answer is ignored.
    m_bindMessageId = send(LDAPMessageBindRequest(takeMessageId(), dn, password));
    m_bindTimer.start(m_answerTimeoutMsec);
}

// LDAP defines no answer to an unbind, so the id is dropped and the state changes at once. If the
// directory then closes the connection, onSocketDisconnected() follows.
void LDAPClientImpl::unbind()
{
    if (m_state != Bound)
        return;
    send(LDAPMessageUnbindRequest(takeMessageId()));
    setState(Connected);
}

LdapSearchResults *LDAPClientImpl::search(const LdapSearchParameters &parameters)
{
    const qint32 messageId = requestSearchPage(parameters, QByteArray());
    if (messageId < 0)
        return nullptr;
    return new LDAPSearchResultsImpl(this, messageId, parameters);
}

// An empty cookie asks for the first page; later pages repeat the same parameters with the cookie
// from the previous answer. Every page is a request with an id of its own, so the caller must
// switch to the returned id.
qint32 LDAPClientImpl::requestSearchPage(const LdapSearchParameters &parameters, const QByteArray &cookie)
{
    if (m_state != Bound)
        return -1;
    LDAPPagedResults paging;
    paging.pageSize = PageSize;
    paging.cookie = cookie;
    return send(LDAPMessageSearchRequest(takeMessageId(), parameters, paging));
}

LdapOperationResult *LDAPClientImpl::add(const QString &dn, const QList<LdapAttribute> &attributes)
{
    // The checks come before takeMessageId() and send(), so a refused call writes nothing and uses
    // up no id.
    if (m_state != Bound || hasEmptyAttribute(attributes, "Add"))
        return nullptr;
    return new LDAPOperationResultImpl(this, send(LDAPMessageAddRequest(takeMessageId(), dn, attributes)));
}

LdapOperationResult *LDAPClientImpl::deleteEntry(const QString &dn)
{
    if (m_state != Bound)
        return nullptr;
    return new LDAPOperationResultImpl(this, send(LDAPMessageDeleteRequest(takeMessageId(), dn)));
}

LdapOperationResult *LDAPClientImpl::compare(const QString &dn, const QString &attributeDescription,
                                             const QByteArray &assertionValue)
{
    if (m_state != Bound)
        return nullptr;
    return new LDAPOperationResultImpl(
        this, send(LDAPMessageCompareRequest(takeMessageId(), dn, attributeDescription, assertionValue)));
}

LdapOperationResult *LDAPClientImpl::modifyDN(const QString &dn, const QString &newRdn, bool deleteOldRdn,
                                              const QString &newSuperior)
{
    if (m_state != Bound)
        return nullptr;
    return new LDAPOperationResultImpl(
        this, send(LDAPMessageModifyDNRequest(takeMessageId(), dn, newRdn, deleteOldRdn, newSuperior)));
}

LdapOperationResult *LDAPClientImpl::modify(const QString &dn, const QList<LdapModifyOption> &options)
{
    if (m_state != Bound)
        return nullptr;
    QList<LdapAttribute> attributes;
    // The attributes are copied out only to share hasEmptyAttribute(). An option without values is
    // refused whatever its operation, so removing an attribute means listing its values.
    for (const LdapModifyOption &option : options)
        attributes.append(option.attribute);
    if (hasEmptyAttribute(attributes, "MODIFY"))
        return nullptr;
    return new LDAPOperationResultImpl(this, send(LDAPMessageModifyRequest(takeMessageId(), dn, options)));
}

void LDAPClientImpl::setState(State state)
{
    if (m_state == state)
        return;
    // The state is stored before the signal, since handlers read state() and may call bind() or
    // search() from inside it. Callers should have their own fields in order before they come
    // here.
    m_state = state;
    emit stateChanged();
}

void LDAPClientImpl::onSocketReady()
{
    setState(Connected);
}

void LDAPClientImpl::onSocketDisconnected()
{
    // Without this the time-out of a bind on the lost connection could strike a later one.
    // Disconnected is also the one state from which connect() starts again.
    m_bindTimer.stop();
    setState(Disconnected);
}

void LDAPClientImpl::onSocketError()
{
    // A peer that closes the connection is no error: disconnected follows and leads to Disconnected.
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    enterError();
}

// The order matters. The socket's signals are cut first, so that the abort() callers do afterwards
// cannot reach onSocketDisconnected() and turn Error into Disconnected. The state comes last,
// because its handlers run at once and must find the timer stopped and the buffer empty. connect()
// does not accept Error, so the client stays in it.
void LDAPClientImpl::enterError()
{
    if (m_state == Error)
        return;
    m_bindTimer.stop();
    m_socket->disconnect();
    m_readBuffer.clear();
    setState(Error);
}

void LDAPClientImpl::onBindTimeout()
{
    // An answered or refused bind has set the id to -1, and then there is nothing left to time
    // out.
    if (m_state != Connected || m_bindMessageId < 0)
        return;
    qWarning().noquote() << "LDAP bind not answered in" << m_answerTimeoutMsec << "ms, connection:"
                         << m_socket->peerText();
    enterError();
    m_socket->abort();
}

void LDAPClientImpl::onSocketReadyRead()
{
    if (m_state == Disconnected || m_state == Error)
        return;
    // A pass that is already queued will read these bytes itself; starting another here would
    // deliver two messages in one turn.
    if (!m_readingPassQueued)
        readingPass();
}

void LDAPClientImpl::readingPass()
{
    m_readingPassQueued = false;
    if (m_state == Error || m_state == Disconnected)
        return;
    // Bytes are read only while the next message is incomplete, so the buffer holds one message at most.
    LDAPPacket packet;
    // Ends with a whole message or with the socket drained. If 65536 bytes of a 150000-byte
    // message have arrived, they stay in m_readBuffer until the next readyRead. If one chunk
    // brings 200 small messages, this pass takes the first and later passes take the rest without
    // reading more.
    for (;;) {
        bool isTooLarge = false;
        packet = LDAPPacket::takeFromBuffer(m_readBuffer, MaxMessageSize, &isTooLarge);
        if (isTooLarge) {
            qWarning().noquote() << "LDAP message of more than" << MaxMessageSize
                                 << "bytes refused, the connection is closed:" << m_socket->peerText();
            enterError();
            m_socket->abort();
            return;
        }
        if (!packet.isNull() || m_socket->bytesAvailable() <= 0)
            break;
        m_readBuffer.append(m_socket->read(ReadChunkSize));
    }
    if (packet.isNull())
        return;
    // The message is destroyed at the end of this statement, so receivers must copy what they
    // keep.
    if (const std::unique_ptr<LDAPMessage> message = LDAPMessage::createFromByteArray(packet.contents()))
        emit newLDAPMessage(*message);
    // Also after a message that gave no object: complete messages behind it must not wait for new data.
    m_readingPassQueued = true;
    // Going through the event loop lets timers and other events run between messages. The chain
    // ends with the pass that finds no complete message, and the state check at the top stops it
    // if a handler has brought the client down.
    QTimer::singleShot(0, this, &LDAPClientImpl::readingPass);
}

void LDAPClientImpl::onNewLDAPMessage(const LDAPMessage &message)
{
    // The type has to be checked too: a null message carries id -1, which is also the value of
    // m_bindMessageId while no bind is pending.
    if (message.type() != LDAPMessage::BindResponse || message.messageId() != m_bindMessageId)
        return;
    m_bindMessageId = -1;
    m_bindTimer.stop();
    const LdapResult &result = static_cast<const LDAPMessageResultResponse &>(message).result();
    if (result.code() != LdapResultCode::Success) {
        qDebug().noquote() << "LDAP bind error, result:" << result.toString();
        setState(BindFailed);
    } else {
        setState(Bound);
    }
}

LDAPSearchResultsImpl::LDAPSearchResultsImpl(LDAPClientImpl *client, qint32 messageId,
                                             const LdapSearchParameters &parameters)
    : LdapSearchResults(parameters, client)
    , m_client(client)
    , m_messageId(messageId)
{
    QObject::connect(client, &LdapClient::stateChanged, this, &LDAPSearchResultsImpl::onClientStateChanged);
    QObject::connect(client, &LDAPClientImpl::newLDAPMessage, this, &LDAPSearchResultsImpl::onNewLDAPMessage);
    m_answerTimer.setSingleShot(true);
    // A time-out here fails this search alone; the connection stays up, unlike after a bind
    // time-out.
    QObject::connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        qWarning().noquote() << "LDAP search not answered in" << m_client->answerTimeoutMsec()
                             << "ms, base:" << this->parameters().baseObject;
        setState(Failed);
    });
    m_answerTimer.start(client->answerTimeoutMsec());
}

void LDAPSearchResultsImpl::setState(State state)
{
    // Finished and Failed are final: the first outcome wins, and later messages or client failures
    // change nothing.
    if (m_state != InProgress)
        return;
    m_answerTimer.stop();
    m_state = state;
    emit stateChanged();
}

// Entries collected so far stay readable. Nothing is sent to stop the directory; what it still
// sends for this id is dropped by the InProgress check.
void LDAPSearchResultsImpl::giveUp(const QString &reason)
{
    qWarning().noquote() << "LDAP search given up:" << reason << "- base:" << parameters().baseObject
                         << "- entries so far:" << m_entries.size();
    setState(Failed);
}

void LDAPSearchResultsImpl::onClientStateChanged()
{
    if (m_state == InProgress && isFailedClientState(m_client->state()))
        setState(Failed);
}

void LDAPSearchResultsImpl::onNewLDAPMessage(const LDAPMessage &message)
{
    if (message.messageId() != m_messageId || m_state != InProgress)
        return;
    // The time-out measures the directory's silence, so a long search that keeps answering goes on.
    m_answerTimer.start(m_client->answerTimeoutMsec());
    if (message.type() == LDAPMessage::SearchResultEntry) {
        const qint32 sizeLimit = parameters().sizeLimit;
        // Counted over all pages and checked before appending: with a limit of 3 the fourth entry
        // fails the search and the first three remain. A limit of 0 switches this check off.
        if (sizeLimit > 0 && m_entries.size() >= sizeLimit) {
            giveUp(QStringLiteral("the directory sends more than the size limit of %1 entries").arg(sizeLimit));
            return;
        }
        if (m_entries.size() >= m_client->maxSearchEntries()) {
            giveUp(QStringLiteral("the directory sends more than %1 entries").arg(m_client->maxSearchEntries()));
            return;
        }
        const LdapSearchResultEntry &entry = static_cast<const LDAPMessageSearchResultEntry &>(message).entry();
        // The new entry is counted before it is kept. With a limit of 100 and 90 held, an entry of
        // 10 is still accepted and one of 15 fails the search.
        m_bytes += entryBytes(entry);
        if (m_bytes > m_client->maxSearchBytes()) {
            giveUp(QStringLiteral("the directory sends more than %1 bytes of entries").arg(m_client->maxSearchBytes()));
            return;
        }
        m_entries.append(entry);
        return;
    }
    if (message.type() != LDAPMessage::SearchResultDone)
        return;
    const auto &done = static_cast<const LDAPMessageSearchResultDone &>(message);
    // Each page overwrites the result, so result() ends up as that of the last page answered.
    m_result = done.result();
    if (m_result.code() != LdapResultCode::Success) {
        qDebug().noquote() << "LDAP search error, result:" << m_result.toString();
        setState(Failed);
        return;
    }
    // A cookie means that more pages wait. An empty one ends the search, also when the directory
    // does no paging and sent no control.
    if (!done.pagedResultsCookie().isEmpty()) {
        // With cookies A, B, A the third page brings the repeat, when m_pages is 3.
        if (m_cookies.contains(done.pagedResultsCookie())) {
            giveUp(QStringLiteral("the directory repeats a paging cookie after %1 pages").arg(m_pages));
            return;
        }
        // m_pages counts the pages requested, the first included. With a maximum of 2, a cookie on
        // the second page fails the search.
        if (m_pages >= m_client->maxSearchPages()) {
            giveUp(QStringLiteral("the directory has more than %1 pages").arg(m_client->maxSearchPages()));
            return;
        }
        m_cookies.insert(done.pagedResultsCookie());
        ++m_pages;
        const qint32 next = m_client->requestSearchPage(parameters(), done.pagedResultsCookie());
        // The client is no longer Bound, for instance after unbind() in the middle of a search.
        if (next < 0) {
            setState(Failed);
            return;
        }
        // From here on only the new page's messages match. The time-out for it already runs,
        // restarted when this message came in.
        m_messageId = next;
        return;
    }
    setState(Finished);
}

LDAPOperationResultImpl::LDAPOperationResultImpl(LDAPClientImpl *client, qint32 messageId)
    : LdapOperationResult(client)
    , m_client(client)
    , m_messageId(messageId)
{
    QObject::connect(client, &LdapClient::stateChanged, this, &LDAPOperationResultImpl::onClientStateChanged);
    QObject::connect(client, &LDAPClientImpl::newLDAPMessage, this, &LDAPOperationResultImpl::onNewLDAPMessage);
    m_answerTimer.setSingleShot(true);
    QObject::connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        qWarning().noquote() << "LDAP operation not answered in" << m_client->answerTimeoutMsec() << "ms";
        setState(Failed);
    });
    m_answerTimer.start(client->answerTimeoutMsec());
}

void LDAPOperationResultImpl::setState(State state)
{
    // Stopped before anything else, so the time-out cannot turn a Finished operation into a Failed
    // one.
    m_answerTimer.stop();
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void LDAPOperationResultImpl::onClientStateChanged()
{
    if (m_state == InProgress && isFailedClientState(m_client->state()))
        setState(Failed);
}

void LDAPOperationResultImpl::onNewLDAPMessage(const LDAPMessage &message)
{
    if (message.messageId() != m_messageId || m_state == Failed)
        return;
    // Finished means answered, not successful: a refusal by the directory also ends here, and the
    // caller must look at the code in result(). A compare reports true or false through that code
    // as well. Other message types leave the handle waiting with its timer running.
    switch (message.type()) {
    case LDAPMessage::ModifyResponse:
    case LDAPMessage::AddResponse:
    case LDAPMessage::DelResponse:
    case LDAPMessage::ModifyDNResponse:
    case LDAPMessage::CompareResponse:
        m_result = static_cast<const LDAPMessageResultResponse &>(message).result();
        setState(Finished);
        return;
    default:
        return;
    }
}

} // namespace ldap_impl
