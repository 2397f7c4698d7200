/*
 * Keeps a connection to one mail server and replaces it after recoverable failures. setState does
 * the work: Connecting creates a socket with its line reader, Connected adds a session
 * establisher, Ready removes that again, and Disconnected tears everything down and decides about
 * another attempt. Failures from the socket, the timer, the reader and the establisher all end in
 * Disconnected with m_failure telling why. Reply lines are passed on through newSmtpLine to
 * whoever is using the session.
 */
#include "smtp_socket.h"

#include "smtp_session_establisher.h"
#include "ssl_error_util.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace email_kit_impl {

// UnknownSocketError is what a QAbstractSocket holds when no error has occurred, so it becomes the
// null failure: a close without a cause.
SmtpSocketFailure SmtpSocketFailure::fromSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::UnknownSocketError:
        return SmtpSocketFailure();
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::OperationError:
    case QAbstractSocket::TemporaryError:
        return SmtpSocketFailure(NetworkFailure);
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return SmtpSocketFailure(EncryptionFailure);
    // Among others a host name that cannot be resolved ends here, and toSmtpClientError then
    // reports it as InconsistentStateError.
    default:
        return SmtpSocketFailure(SocketFailure);
    }
}

SmtpClientError SmtpSocketFailure::toSmtpClientError() const
{
    switch (m_kind) {
    case NoFailure:
        return SmtpClientError::NoError;
    case NetworkFailure:
    case EncryptionFailure:
        return SmtpClientError::ConnectionError;
    case ServerFailure:
        return SmtpClientError::SmtpServerError;
    case AuthFailure:
        return SmtpClientError::AuthError;
    default:
        return SmtpClientError::InconsistentStateError;
    }
}

SmtpSocket::SmtpSocket(const SmtpClientConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_timeoutTimer(new QTimer(this)), m_reconnectTimer(new QTimer(this))
{
    m_timeoutTimer->setSingleShot(true);
    connect(m_timeoutTimer, &QTimer::timeout, this, &SmtpSocket::onTimeout);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &SmtpSocket::reconnect);
    // The first attempt waits for the event loop, which gives the creator time to connect to the
    // signals.
    m_reconnectTimer->start(0);
}

SmtpSocket::~SmtpSocket()
{
    // Keeps the Disconnected branch from scheduling a new attempt for an object that is going
    // away.
    m_isDestroying = true;
    setState(Disconnected);
}

QString SmtpSocket::peerText() const
{
    return m_config.m_host + QLatin1Char(':') + QString::number(m_config.m_port);
}

// Acts only after the attempts have been used up, and grants a full new set of them. While a
// reconnect is already pending or a connection is up, the call changes nothing.
void SmtpSocket::wakeUp()
{
    if (!m_isResting)
        return;
    m_isResting = false;
    m_failedAttempts = 0;
    // On the next turn: a failure of the attempt must not be reported from inside SmtpClient::send.
    m_reconnectTimer->start(0);
}

// For mail traffic: outside Ready the bytes are dropped without notice, so a caller has to watch
// the state. The session establisher uses writeCommand instead.
void SmtpSocket::send(const QByteArray &bytes)
{
    if (m_state != Ready)
        return;
    writeCommand(bytes);
}

// Each write starts the wait for a reply; onLine stops it, or onTimeout ends the connection.
void SmtpSocket::writeCommand(const QByteArray &bytes)
{
    if (!m_sslSocket)
        return;
    m_sslSocket->write(bytes);
    m_timeoutTimer->start(m_config.m_replyTimeoutMs);
}

// Returns false, with nothing started, when unread bytes are buffered. The timer is started again
// because onLine stopped it at the server's STARTTLS reply, and a stalled handshake would
// otherwise never time out.
bool SmtpSocket::startClientEncryption()
{
    if (!m_sslSocket || m_sslSocket->bytesAvailable() > 0)
        return false;
    m_timeoutTimer->start(m_config.m_replyTimeoutMs);
    m_sslSocket->startClientEncryption();
    return true;
}

// The state is stored before the work of its branch, so a fail() arriving during the teardown
// finds Disconnected and returns. previousState keeps what the teardown needs to know: whether a
// session was ready.
void SmtpSocket::setState(int state)
{
    if (m_state == state)
        return;
    const int previousState = m_state;
    m_state = state;

    switch (state) {
    case Connecting: {
        qInfo().noquote() << "Connecting to:" << peerText();
        // What the last connection left behind must not count for this one: an old failure would
        // suppress QUIT, and the new server session may lack 8BITMIME.
        m_failure = SmtpSocketFailure();
        m_isEightBitMimeSupported = false;
        m_sslSocket = new QSslSocket(this);
        m_sslSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        if (!m_config.m_extraCaCertificates.isEmpty()) {
            QSslConfiguration sslConfiguration = m_sslSocket->sslConfiguration();
            sslConfiguration.addCaCertificates(m_config.m_extraCaCertificates);
            m_sslSocket->setSslConfiguration(sslConfiguration);
        }
        connect(m_sslSocket, &QAbstractSocket::stateChanged, this, &SmtpSocket::onSocketStateChanged);
        connect(m_sslSocket, &QAbstractSocket::errorOccurred, this, &SmtpSocket::onSocketErrorOccured);
        connect(m_sslSocket, &QSslSocket::sslErrors, this, &SmtpSocket::onSocketSslErrorsOccured);
        // The reader is a child of the socket and is deleted with it, which is why both pointers
        // are cleared together on disconnect.
        m_lineReader = new SmtpLineReader(m_sslSocket, m_sslSocket);
        connect(m_lineReader, &SmtpLineReader::ready, this, &SmtpSocket::onLine);
        connect(m_lineReader, &SmtpLineReader::protocolError, this,
                [this] { fail(SmtpSocketFailure(SmtpSocketFailure::ServerFailure)); });
        // One time limit covers both the name lookup and the TCP connection; Connected replaces it
        // with the reply limit.
        m_timeoutTimer->start(m_config.m_connectTimeoutMs);
        m_sslSocket->connectToHost(m_config.m_host, m_config.m_port);
        break;
    }
    case Connected:
        qInfo().noquote() << "Connected to:" << peerText();
        // The greeting (in SMTPS mode after the TLS handshake) is the first reply awaited.
        m_timeoutTimer->start(m_config.m_replyTimeoutMs);
        m_sessionEstablisher = new SmtpSessionEstablisher(this);
        connect(m_sessionEstablisher, &SmtpSessionEstablisher::stateChanged, this,
                &SmtpSocket::onSmtpSessionEstablisherStateChanged);
        m_sessionEstablisher->start();
        break;
    case Ready:
        m_failedAttempts = 0;
        if (m_sessionEstablisher) {
            // Both directions are cut so that replies to mail commands no longer reach the
            // establisher. Deletion is deferred because this runs inside its own stateChanged
            // emission.
            m_sessionEstablisher->disconnect(this);
            disconnect(this, nullptr, m_sessionEstablisher, nullptr);
            m_sessionEstablisher->deleteLater();
            m_sessionEstablisher = nullptr;
        }
        break;
    case Disconnected:
        qInfo().noquote() << "Connection closed:" << peerText();
        m_timeoutTimer->stop();
        if (m_sessionEstablisher) {
            m_sessionEstablisher->disconnect(this);
            disconnect(this, nullptr, m_sessionEstablisher, nullptr);
            m_sessionEstablisher->deleteLater();
            m_sessionEstablisher = nullptr;
        }
        if (m_sslSocket) {
            // Lines still buffered belong to the connection being given up and must not reach a
            // receiver.
            m_lineReader->stop();
            // QUIT is sent only when a ready session ends without a failure. Its reply is not
            // awaited, so the bytes are flushed before closing.
            if (m_failure.m_isNull && previousState == Ready) {
                m_sslSocket->write("QUIT\r\n");
                if (m_sslSocket->bytesToWrite() > 0)
                    m_sslSocket->flush();
            }
            // Disconnected before closing, or the socket's own state change would come back into
            // onSocketStateChanged. deleteLater is needed since the teardown may run inside a
            // signal of this socket.
            m_sslSocket->disconnect(this);
            m_lineReader->disconnect(this);
            m_sslSocket->disconnectFromHost();
            m_sslSocket->deleteLater();
            m_sslSocket = nullptr;
            m_lineReader = nullptr;
        }
        if (m_failure.isRecoverable() && !m_isDestroying) {
            // Losing a ready session is not a failed attempt. With a maximum of 3, the first two
            // failures in a row start the delay timer and the third makes 3 >= 3, so the socket
            // rests until wakeUp.
            if (previousState != Ready)
                ++m_failedAttempts;
            if (m_failedAttempts >= m_config.m_maxFailedAttempts) {
                qWarning().noquote() << "SMTP server" << peerText() << "not reached after" << m_failedAttempts
                                     << "attempts";
                m_isResting = true;
            } else {
                m_reconnectTimer->start(m_config.m_reconnectDelayMs);
            }
        }
        break;
    default:
        break;
    }

    emit stateChanged();
}

// The first failure wins: later ones find the connection down and are ignored. m_failure is set
// before setState because the Disconnected branch reads it to choose between QUIT, retry and rest.
void SmtpSocket::fail(const SmtpSocketFailure &failure)
{
    if (m_state == Disconnected)
        return;
    m_failure = failure;
    setState(Disconnected);
}

void SmtpSocket::reconnect()
{
    setState(Connecting);
}

void SmtpSocket::onLine(const SmtpLine &line)
{
    // Intermediate lines of a reply keep the wait going; the last one ends it.
    if (line.m_isLast)
        m_timeoutTimer->stop();
    else
        m_timeoutTimer->start(m_config.m_replyTimeoutMs);
    // Emitted after the timer has been handled: a receiver may write the next command at once, and
    // the wait started by that must not be stopped here.
    emit newSmtpLine(line);
}

// Serves the connection attempt, the TLS handshake and every awaited reply alike; all count as a
// network failure.
void SmtpSocket::onTimeout()
{
    qWarning().noquote() << "SMTP server" << peerText() << "did not answer in time";
    fail(SmtpSocketFailure(SmtpSocketFailure::NetworkFailure));
}

void SmtpSocket::onSocketStateChanged(QAbstractSocket::SocketState socketState)
{
    if (socketState == QAbstractSocket::UnconnectedState) {
        // Read before setState, which clears m_sslSocket. If the socket reports an error as well,
        // the signal handled first does the teardown and disconnects the other.
        const SmtpSocketFailure failure = SmtpSocketFailure::fromSocketError(m_sslSocket->error());
        if (!failure.m_isNull)
            qWarning() << "Socket Error:" << m_sslSocket->error();
        m_failure = failure;
        setState(Disconnected);
    } else if (socketState == QAbstractSocket::ConnectedState) {
        setState(Connected);
    }
}

void SmtpSocket::onSocketErrorOccured(QAbstractSocket::SocketError error)
{
    qWarning() << "Socket Error:" << error;
    fail(SmtpSocketFailure::fromSocketError(error));
}

// Only logs. The errors are not ignored, so Qt aborts the handshake and the teardown follows
// through the socket's error signal as an encryption failure.
void SmtpSocket::onSocketSslErrorsOccured(const QList<QSslError> &errors)
{
    qWarning().noquote() << "SSL Handshake failed:" << SslErrorUtil::toString(errors);
}

// Translates the four end states into Ready or a failure. The establisher also signals after each
// command it sends; those waiting states fall through to the default.
void SmtpSocket::onSmtpSessionEstablisherStateChanged()
{
    switch (m_sessionEstablisher->state()) {
    case SmtpSessionEstablisher::Established:
        setState(Ready);
        break;
    case SmtpSessionEstablisher::AuthFailed:
        fail(SmtpSocketFailure(SmtpSocketFailure::AuthFailure));
        break;
    case SmtpSessionEstablisher::EncryptionUnavailable:
        fail(SmtpSocketFailure(SmtpSocketFailure::EncryptionFailure));
        break;
    case SmtpSessionEstablisher::SessionFailed:
        fail(SmtpSocketFailure(SmtpSocketFailure::ServerFailure));
        break;
    default:
        break;
    }
}

} // namespace email_kit_impl
