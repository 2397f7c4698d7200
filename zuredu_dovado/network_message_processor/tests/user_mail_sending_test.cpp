// Mails of request handling, against a scripted mail server on 127.0.0.1.

#include "user_handler_fixture.h"

#include "user/email_address_verification_data_pool.h"
#include "user/self_registration_handlers.h"
#include "request_handler_factories.h"

#include "send_email_address_verification_code_request.h"
#include "send_email_address_verification_code_response.h"
#include "send_test_email_request.h"
#include "send_test_email_response.h"
#include "server_property_engine.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace client_server_protocol;
using network_message_processor_impl::EmailAddressVerificationDataPool;

namespace {

// Answers the commands of one mail at a time without TLS or authentication; MAIL FROM is refused with a 554 while
// refuseMail is set. The DATA of every accepted mail is kept.
class ScriptedMailServer : public QObject
{
public:
    ScriptedMailServer()
    {
        // Port 0 lets the system choose a free port, so parallel test runs do not collide; port()
        // tells which one it became.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // As a child of this object the socket is deleted along with it.
                socket->setParent(this);
                // In SMTP the server speaks first: the client waits for this greeting before it
                // sends a command.
                socket->write("220 scripted ESMTP\r\n");
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

    // Read anew at each MAIL command, so a test can switch it between two mails.
    bool refuseMail = false;
    // Headers and body of each mail as received, without the closing dot line.
    QList<QByteArray> mails;

private:
    void onReadyRead(QTcpSocket *socket)
    {
        // Data can arrive in pieces that end in the middle of a line. Such a rest stays in the
        // socket's buffer until the next readyRead completes it.
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            // Inside DATA a line is text, even if it begins like a command such as "MAIL".
            if (m_inData) {
                // readLine keeps the line end, so the closing line is compared together with its
                // CR LF. A dot within a longer line does not match.
                if (line == ".\r\n") {
                    m_inData = false;
                    mails.append(m_data);
                    // Emptied here, or the next mail would begin with the text of this one.
                    m_data.clear();
                    socket->write("250 queued\r\n");
                } else {
                    m_data += line;
                }
                continue;
            }
            // The first four letters tell the commands apart in any case: "mail from:<...>"
            // becomes "MAIL".
            const QByteArray command = line.left(4).toUpper();
            if (command == "EHLO" || command == "HELO")
                socket->write("250 scripted\r\n");
            else if (command == "MAIL")
                socket->write(refuseMail ? "554 no mail from you\r\n" : "250 ok\r\n");
            else if (command == "RCPT" || command == "RSET" || command == "NOOP")
                socket->write("250 ok\r\n");
            else if (command == "DATA") {
                // From the next line on the input is mail text, until the dot line sets this back.
                m_inData = true;
                socket->write("354 go on\r\n");
            } else if (command == "QUIT") {
                socket->write("221 bye\r\n");
                // Qt closes the connection after the pending bytes are written, so the farewell
                // still reaches the client.
                socket->disconnectFromHost();
            } else {
                // STARTTLS and AUTH end up here too, so a client that insisted on either would get
                // no further.
                socket->write("502 unknown\r\n");
            }
        }
    }

    QTcpServer m_server;
    // Kept for the server and not per socket, as is m_data: two connections sending DATA at the
    // same time would mix their mails.
    bool m_inData = false;
    QByteArray m_data;
};

// The subject header as the client writes it: one encoded word.
QByteArray subjectLine(const QByteArray &subject)
{
    // For "Test" this gives "Subject: =?UTF-8?B?VGVzdA==?=". Comparing the encoded form saves
    // decoding the received mail.
    return "Subject: =?UTF-8?B?" + subject.toBase64() + "?=";
}

// Points the server's mail settings at the scripted server and switches self-registration on, so a
// code request gets as far as sending a mail.
class UserMailSendingTest : public UserHandlerFixture
{
protected:
    void SetUp() override
    {
        UserHandlerFixture::SetUp();
        ServerPropertyEngine *properties = engine()->serverPropertyEngine();
        // The port is known by now: m_mailServer is a member and has been listening since the
        // fixture was constructed.
        properties->setSmtpServerOptions(SmtpServerOptions(QStringLiteral("127.0.0.1"), m_mailServer.port(), QString(),
                                                           QString(), QStringLiteral("noreply@x.test"), QString(),
                                                           false, true));
        // The first flag allows self-registration, the second the verification of addresses.
        // Sending a code needs both, as the end of CodesAreNotMailedWhereTheyMustNotGo shows.
        properties->setUserSelfRegistrationOptions(UserSelfRegistrationOptions(true, true));
    }

    // Asks for a code as someone without an account would: the handler comes from the pre-login
    // factory and no client is logged in. Each call uses a new request id.
    std::shared_ptr<SendEmailAddressVerificationCodeResponse> sendCode(const QString &userName,
                                                                       const QString &emailAddress)
    {
        return answerOf<SendEmailAddressVerificationCodeResponse>(network_message_processor_impl::createPreLoginRequestHandler(
            SendEmailAddressVerificationCodeRequest(++m_requestId, userName, emailAddress), server(), QByteArray()));
    }

    ScriptedMailServer m_mailServer;
    quint32 m_requestId = 0;
};

TEST_F(UserMailSendingTest, TheVerificationCodeIsMailedAndThenValid)
{
    const auto response = sendCode(QStringLiteral("carol"), QStringLiteral("carol@x.test"));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->sendEmailAddressVerificationCodeError(), SendEmailAddressVerificationCodeError::NoError)
        << response->errorString().toStdString();
    // The answer comes after the mail has been delivered, so there is nothing to wait for here.
    ASSERT_EQ(m_mailServer.mails.size(), 1);
    const QByteArray &mail = m_mailServer.mails.constFirst();
    EXPECT_TRUE(mail.contains(subjectLine("Email Address Verification Code"))) << mail.toStdString();

    // The pool holds the code that a registration has to present, found by user name. Comparing it
    // with the mail shows that the user was sent the very code the server knows.
    const auto code = EmailAddressVerificationDataPool::instance(server())->findByUserName(QStringLiteral("carol"));
    ASSERT_FALSE(code.m_isNull);
    EXPECT_TRUE(mail.contains("Your verification code is: " + code.m_verificationCode.toLatin1()));
    EXPECT_EQ(code.m_emailAddress, QStringLiteral("carol@x.test"));
}

// Goes through the refusals one by one, then through the ration and the two switches. The order
// matters: the checks after the table count on no mail and no code being left over from it.
TEST_F(UserMailSendingTest, CodesAreNotMailedWhereTheyMustNotGo)
{
    // Gives ann an address for the "address taken" case; the users of the fixture are inserted
    // without one being set.
    updateProperties(m_ann, [](UserProperties &p) { p.setEmailAddress(QStringLiteral("ann@x.test")); });
    // A name that is not allowed gets the same error as one in use, so most cases expect
    // UsernameIsAlreadyInUse though nobody has the name. "ANN" is really taken, since case does
    // not count.
    const struct {
        const char *name;
        QString userName;
        QString emailAddress;
        SendEmailAddressVerificationCodeError::Value error;
    } cases[] = {
        {"name taken", QStringLiteral("ANN"), QStringLiteral("new@x.test"),
         SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse},
        // Names self-registration refuses never reach a mail's header.
        {"CR LF in the name", QStringLiteral("carol\r\nBcc: eve@x.test"), QStringLiteral("new@x.test"),
         SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse},
        {"NEL in the name", QStringLiteral("carol\u0085Hello"), QStringLiteral("new@x.test"),
         SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse},
        {"line separator in the name", QStringLiteral("carol\u2028Hello"), QStringLiteral("new@x.test"),
         SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse},
        {"blanks in the name", QStringLiteral("Click https://evil.example"), QStringLiteral("new@x.test"),
         SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse},
        {"3,000 characters", QString(3000, QLatin1Char('c')), QStringLiteral("new@x.test"),
         SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse},
        {"no name", QString(), QStringLiteral("new@x.test"),
         SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse},
        {"address taken", QStringLiteral("carol"), QStringLiteral("ann@x.test"),
         SendEmailAddressVerificationCodeError::EmailAddressIsAlreadyInUse},
        {"no mailbox", QStringLiteral("carol"), QStringLiteral("carol@x.test>\r\nRCPT TO:<eve@x.test"),
         SendEmailAddressVerificationCodeError::EmailSendingError},
    };
    for (const auto &c : cases) {
        // Names the case in a failure message, as all cases fail on the same lines.
        SCOPED_TRACE(c.name);
        const auto response = sendCode(c.userName, c.emailAddress);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->sendEmailAddressVerificationCodeError(), c.error);
    }
    EXPECT_TRUE(m_mailServer.mails.isEmpty());
    // Two of the cases use the name carol with a refused address, and neither may leave a code
    // behind for her.
    EXPECT_TRUE(EmailAddressVerificationDataPool::instance(server())->findByUserName(QStringLiteral("carol")).m_isNull);

    // A second mail to the same address within the minute is over the ration.
    ASSERT_EQ(sendCode(QStringLiteral("carol"), QStringLiteral("carol@x.test"))->sendEmailAddressVerificationCodeError(),
              SendEmailAddressVerificationCodeError::NoError);
    EXPECT_EQ(sendCode(QStringLiteral("carol"), QStringLiteral("carol@x.test"))->sendEmailAddressVerificationCodeError(),
              SendEmailAddressVerificationCodeError::UnspecifiedError);
    // Still the mail of the first call; the rationed one never reached the mail server.
    EXPECT_EQ(m_mailServer.mails.size(), 1);

    // dave and his address are new here, so neither a taken name nor the ration can be the cause
    // of the next two refusals.
    engine()->serverPropertyEngine()->setUserSelfRegistrationOptions(UserSelfRegistrationOptions(true, false));
    EXPECT_EQ(sendCode(QStringLiteral("dave"), QStringLiteral("dave@x.test"))->sendEmailAddressVerificationCodeError(),
              SendEmailAddressVerificationCodeError::EmailAddressVerificationDisabled);
    engine()->serverPropertyEngine()->setUserSelfRegistrationOptions(UserSelfRegistrationOptions(false, true));
    EXPECT_EQ(sendCode(QStringLiteral("dave"), QStringLiteral("dave@x.test"))->sendEmailAddressVerificationCodeError(),
              SendEmailAddressVerificationCodeError::UserSelfRegistrationDisabled);
}

// The mail server turns the sender down with a 554, and the failure has to reach the requester as
// an error code together with the mail client's own text.
TEST_F(UserMailSendingTest, ARefusedMailIsAnsweredWithTheClientsError)
{
    m_mailServer.refuseMail = true;
    const auto response = sendCode(QStringLiteral("carol"), QStringLiteral("carol@x.test"));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->sendEmailAddressVerificationCodeError(), SendEmailAddressVerificationCodeError::EmailSendingError);
    // Only the beginning is compared, which leaves the details of the mail client's message open.
    EXPECT_TRUE(response->errorString().startsWith(QStringLiteral("SmtpClient::ErrorCode: ")))
        << response->errorString().toStdString();
    // The code stays valid whatever became of the mail.
    EXPECT_FALSE(EmailAddressVerificationDataPool::instance(server())->findByUserName(QStringLiteral("carol")).m_isNull);
}

// Sends one test mail that is accepted and one that is refused, both through an administrator's
// logged-in client.
TEST_F(UserMailSendingTest, ATestMailReportsWhatTheMailServerSaid)
{
    const LoggedInClient root = loggedInClient(m_root);
    const auto sent = call<SendTestEmailResponse>(root, SendTestEmailRequest(30, QStringLiteral("root@x.test")));
    ASSERT_NE(sent, nullptr);
    // An empty text is how this response reports success.
    EXPECT_EQ(sent->errorText(), QString());
    ASSERT_EQ(m_mailServer.mails.size(), 1);
    EXPECT_TRUE(m_mailServer.mails.constFirst().contains(subjectLine("Test Email from Tesmar server")));

    // Takes effect with the next mail, with no need to restart the server or change the settings.
    m_mailServer.refuseMail = true;
    const auto refused = call<SendTestEmailResponse>(root, SendTestEmailRequest(31, QStringLiteral("root@x.test")));
    ASSERT_NE(refused, nullptr);
    // The wording is left open; what counts is that the administrator is told of the failure.
    EXPECT_FALSE(refused->errorText().isEmpty());
}

} // namespace

