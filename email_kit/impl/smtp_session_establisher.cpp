/*
 * Negotiates an SMTP session step by step: greeting, EHLO, optional STARTTLS with a second EHLO,
 * then login. Lines arrive through the socket's newSmtpLine signal, onNewSmtpLine judges them by
 * the current state, and setState writes the next command. The extensions collected from EHLO
 * decide in onEhloReply which way to go. The owner has to connect to stateChanged before calling
 * start, and learns the outcome from state().
 */
#include "smtp_session_establisher.h"

#include "smtp_socket.h"

#include <QHostInfo>
#include <QSslSocket>

namespace email_kit_impl {

SmtpSessionEstablisher::SmtpSessionEstablisher(SmtpSocket *socket) : QObject(socket), m_socket(socket)
{
    connect(m_socket, &SmtpSocket::newSmtpLine, this, &SmtpSessionEstablisher::onNewSmtpLine);
}

// In SMTPS mode the handshake comes before any SMTP line, so the state stays AwaitingGreeting and
// the greeting arrives already encrypted. In plain mode there is nothing to do but wait for it.
void SmtpSessionEstablisher::start()
{
    const bool isSmtps = m_socket->config().m_mode != 0;
    qInfo().noquote() << "Starting" << (isSmtps ? "SMTPS" : "SMTP") << "session...";
    if (isSmtps) {
        qInfo() << "Starting client encryption...";
        m_socket->sslSocket()->startClientEncryption();
    }
}

// A name counts as fully qualified when it has an inner dot and consists only of ASCII letters,
// digits, '-' and '.'. "pc.lan" is used as it is; "pc" or "my_pc.lan" leads to the bracketed
// address literal.
QString SmtpSessionEstablisher::ehloName(const QString &localHostName, const QHostAddress &localAddress)
{
    const QString name = localHostName.trimmed();
    bool isDomain = name.contains(QLatin1Char('.')) && !name.startsWith(QLatin1Char('.'))
                    && !name.endsWith(QLatin1Char('.'));
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'.')
            isDomain = false;
    }
    if (isDomain)
        return name;
    bool isIpv4 = false;
    // The conversion also succeeds for an IPv4 address mapped into IPv6, which is then written in
    // the plain IPv4 form.
    const quint32 ipv4 = localAddress.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QLatin1Char('[') + QHostAddress(ipv4).toString() + QLatin1Char(']');
    QHostAddress ipv6 = localAddress;
    // A scope id names an interface of this host only and has no place in an address literal.
    ipv6.setScopeId(QString());
    return QStringLiteral("[IPv6:") + ipv6.toString() + QLatin1Char(']');
}

// Goes past SmtpSocket::send, which drops everything until the connection is Ready, and that is
// reached only after this object has finished.
void SmtpSessionEstablisher::writeCommand(const QByteArray &bytes)
{
    m_socket->writeCommand(bytes);
}

// Sending states turn into their waiting state before the bytes are written, so a listener to
// stateChanged sees the waiting state or an end state.
void SmtpSessionEstablisher::setState(int state)
{
    if (m_state == state)
        return;
    m_state = state;

    const SmtpClientConfig &config = m_socket->config();
    switch (state) {
    case SendingEhlo: {
        qInfo() << "Sending EHLO message...";
        // After STARTTLS the server announces its extensions anew; entries of the reply received
        // in clear must not survive into the encrypted session.
        m_extensions.clear();
        const QString name = ehloName(QHostInfo::localHostName(), m_socket->sslSocket()->localAddress());
        m_state = AwaitingEhloReply;
        writeCommand("EHLO " + name.toUtf8() + "\r\n");
        break;
    }
    case SendingStartTls:
        qInfo() << "Sending STARTTLS command...";
        m_state = AwaitingStartTlsReply;
        writeCommand("STARTTLS\r\n");
        break;
    case SendingAuthPlain: {
        // The PLAIN format is an authorization identity, left empty here, then user and password,
        // each preceded by a zero byte. User "ann" with password "pw" makes 1 + 3 + 1 + 2 = 7
        // bytes before Base64.
        const QByteArray credentials = '\0' + config.m_user.toUtf8() + '\0' + config.m_password.toUtf8();
        qInfo() << "Starting AUTH PLAIN...";
        m_state = AwaitingAuthResult;
        writeCommand("AUTH PLAIN " + credentials.toBase64() + "\r\n");
        break;
    }
    case SendingAuthLogin:
        qInfo() << "Starting AUTH LOGIN...";
        m_state = AwaitingAuthLoginPrompt;
        writeCommand("AUTH LOGIN\r\n");
        break;
    case SendingAuthLoginUser:
        qInfo() << "Sending AUTH LOGIN USERNAME credential";
        // Back to the same waiting state: the server's next prompt, not a fixed order, decides
        // whether the user or the password follows.
        m_state = AwaitingAuthLoginPrompt;
        writeCommand(config.m_user.toUtf8().toBase64() + "\r\n");
        break;
    case SendingAuthLoginPassword:
        qInfo() << "Sending AUTH LOGIN PASSWORD credential";
        m_state = AwaitingAuthResult;
        writeCommand(config.m_password.toUtf8().toBase64() + "\r\n");
        break;
    case Established:
    case AuthFailed:
    case EncryptionUnavailable:
    case SessionFailed:
        break;
    default:
        // A waiting state is entered silently.
        return;
    }
    // The connection may delete this object from inside the emission: nothing follows it.
    emit stateChanged();
}

// Encryption is settled before login is considered, so a configuration that demands it never gets
// as far as AUTH on a clear connection. After STARTTLS this runs a second time; isEncrypted() is
// then true and the login part is reached.
void SmtpSessionEstablisher::onEhloReply()
{
    const SmtpClientConfig &config = m_socket->config();
    QStringList extensionTexts;
    for (auto it = m_extensions.cbegin(); it != m_extensions.cend(); ++it)
        extensionTexts << (it.value().isEmpty() ? it.key() : it.key() + QLatin1Char(' ') + it.value());
    qInfo().noquote() << "SMTP EHLO success. Available extensions:" << extensionTexts.join(QStringLiteral(", "));

    const bool isEncrypted = m_socket->sslSocket()->isEncrypted();
    if (config.m_mode == SmtpClientConfig::SMTP && !config.m_isUnencryptedConnectionAllowed && !isEncrypted) {
        if (m_extensions.contains(QStringLiteral("STARTTLS"))) {
            setState(SendingStartTls);
        } else {
            qWarning() << "SMTP Server doesn't support STARTTLS, but Client (config) requires encrypted connection";
            setState(EncryptionUnavailable);
        }
        return;
    }

    // Set only from the EHLO reply that the session is really built on, and before Established
    // lets mails start.
    m_socket->setEightBitMimeSupported(m_extensions.contains(QStringLiteral("8BITMIME")));
    const auto auth = m_extensions.constFind(QStringLiteral("AUTH"));
    if (config.m_user.isEmpty() || auth == m_extensions.cend()) {
        // Nothing to log in with, or a server that takes mail without a login.
        qInfo() << "SMTP session ready without authentication..";
        setState(Established);
        return;
    }
    // "PLAIN LOGIN" splits into two entries and PLAIN is taken, as it needs a single round trip. A
    // list without PLAIN leads to AUTH LOGIN.
    const QStringList mechanisms = auth.value().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    setState(mechanisms.contains(QStringLiteral("PLAIN")) ? SendingAuthPlain : SendingAuthLogin);
}

void SmtpSessionEstablisher::onNewSmtpLine(const SmtpLine &line)
{
    if (m_state == AwaitingEhloReply) {
        // Intermediate lines matter only here, as each may carry one extension. Keys are stored in
        // upper case for the lookups in onEhloReply; a repeated keyword keeps the later text.
        m_extensions.insert(line.m_keyword.toUpper(), line.m_text);
        if (!line.m_isLast)
            return;
        if (line.m_code != 250) {
            qWarning() << "SMTP EHLO failed, code:" << line.m_code;
            setState(SessionFailed);
            return;
        }
        onEhloReply();
        return;
    }

    // Every other reply is judged by its last line (a greeting may span several).
    if (!line.m_isLast)
        return;
    switch (m_state) {
    case AwaitingGreeting:
        if (line.m_code == 220) {
            setState(SendingEhlo);
        } else {
            qInfo() << "SMTP Server opening message failure, code:" << line.m_code;
            setState(SessionFailed);
        }
        break;
    case AwaitingStartTlsReply:
        if (line.m_code != 220) {
            qWarning() << "SMTP STARTTLS procedure failed, code:" << line.m_code;
            setState(SessionFailed);
            break;
        }
        qInfo() << "Starting client encryption...";
        // Connected before the handshake starts. The server sends no new greeting after STARTTLS,
        // so the encrypted signal is what triggers the second EHLO.
        connect(m_socket->sslSocket(), &QSslSocket::encrypted, this, [this] { setState(SendingEhlo); });
        m_state = AwaitingGreeting;
        // Refused when bytes are still unread: they arrived in clear and would otherwise be taken
        // for replies of the encrypted session.
        if (!m_socket->startClientEncryption()) {
            qWarning() << "SMTP server sent data in clear after agreeing to STARTTLS";
            setState(EncryptionUnavailable);
        }
        break;
    case AwaitingAuthLoginPrompt: {
        if (line.m_code != 334) {
            qWarning() << "SMTP AUTH LOGIN procedure failed, code:" << line.m_code;
            setState(SessionFailed);
            break;
        }
        // The Base64 prompt contains no blank, so the line parser has put all of it into the
        // keyword.
        const QString prompt = QString::fromUtf8(QByteArray::fromBase64(line.m_keyword.toLatin1()));
        // Servers word the prompts differently ("Username:", "User Name"); blanks do not count.
        const QString promptWord = QString(prompt).remove(QLatin1Char(' '));
        if (promptWord.startsWith(QLatin1String("USERNAME"), Qt::CaseInsensitive)) {
            setState(SendingAuthLoginUser);
        } else if (promptWord.startsWith(QLatin1String("PASSWORD"), Qt::CaseInsensitive)) {
            setState(SendingAuthLoginPassword);
        } else {
            qWarning() << "SMTP AUTH LOGIN procedure failed, server requested unknown credential:" << prompt;
            setState(SessionFailed);
        }
        break;
    }
    case AwaitingAuthResult:
        if (line.m_code == 235) {
            qInfo() << "SMTP session ready..";
            setState(Established);
        } else {
            qWarning() << "SMTP AUTH procedure failed, code:" << line.m_code;
            // Only a refusal at this last step is an authentication failure; one at the prompts
            // ends in SessionFailed and is reported as a server error.
            setState(AuthFailed);
        }
        break;
    default:
        break;
    }
}

} // namespace email_kit_impl
