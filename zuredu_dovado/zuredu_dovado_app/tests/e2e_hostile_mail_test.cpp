// End to end, against the real program: the verification-code request, which anyone may send before a login, makes
// the server talk to its mail server and write a mail to an address nobody has proven to own. A hostile mail server
// that answers EHLO without end costs the server a few megabytes and the others nothing; a stranger's name goes into
// a mail only when self-registration would take it, and the administrator's long sender name is folded; a step of
// the wall clock neither blocks the rationed mails nor ends the codes early. Each case prints its figure on a line
// starting with "figure:".
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "e2e_mail_server.h"

#include "check_email_address_verification_code_request.h"
#include "check_email_address_verification_code_response.h"
#include "send_email_address_verification_code_request.h"
#include "send_email_address_verification_code_response.h"
#include "set_smtp_server_options_request.h"
#include "set_user_self_registration_options_request.h"
#include "smtp_server_options.h"
#include "test_timing.h"
#include "user_self_registration_options.h"
#include "user_self_registration_request.h"
#include "user_self_registration_response.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>

using namespace client_server_protocol;

namespace hostile_mail_e2e {

void printFigure(const std::string &text)
{
    std::cout << "figure: " << text << std::endl;
}

// The suite's server mails through the peer a case points it at.
class E2eHostileMailTest : public E2eTeamFixture
{
protected:
    // Points the server at the mail server on 127.0.0.1 (plain SMTP, no login) and turns self-registration with
    // verification on.
    void mailThrough(quint16 port, const QString &senderName = QStringLiteral("Tesmar"))
    {
        const SmtpServerOptions options(QStringLiteral("127.0.0.1"), port, QString(), QString(),
                                        QStringLiteral("server@tesmar.test"), senderName, false, true);
        const auto stored =
            m_admin->call<SetSmtpServerOptionsResponse>(SetSmtpServerOptionsRequest(m_admin->nextRequestId(), options));
        ASSERT_TRUE(stored && stored->error().errorCode() == 0) << m_admin->describeReceived();
        const auto on = m_admin->call<SetUserSelfRegistrationOptionsResponse>(
            SetUserSelfRegistrationOptionsRequest(m_admin->nextRequestId(), UserSelfRegistrationOptions(true, true)));
        ASSERT_TRUE(on && on->error().errorCode() == 0) << m_admin->describeReceived();
    }

    // The answer to a code request; UnspecifiedError when none came.
    static SendEmailAddressVerificationCodeError requestCode(E2eClient &guest, const QString &userName,
                                                             const QString &emailAddress)
    {
        const auto answer = guest.call<SendEmailAddressVerificationCodeResponse>(
            SendEmailAddressVerificationCodeRequest(guest.nextRequestId(), userName, emailAddress));
        return answer ? answer->sendEmailAddressVerificationCodeError()
                      : SendEmailAddressVerificationCodeError(SendEmailAddressVerificationCodeError::UnspecifiedError);
    }

    static qint64 serverRssKib() { return residentKiBOf(server().processId()); }
};

// The mail server answers EHLO with 192 MiB of distinct 1,000-byte extension lines, as fast as the server takes
// them, while bob pings. The reply is refused at its bound: the mail fails at once, the peer got only what the
// system's buffers hold out, the server's memory hardly grows and bob's pings are not held up.
TEST_F(E2eHostileMailTest, AnEndlessEhloReplyEndsTheSessionAtItsBound)
{
    E2eMailServer peer(QStringLiteral("smtp_script.py"), {QStringLiteral("--endless-ehlo"), QStringLiteral("192")});
    ASSERT_NE(peer.port(), 0) << peer.errors();
    mailThrough(peer.port());
    const auto guest = connectClient();

    static const QRegularExpression sentLine(QStringLiteral("<endless reply: (\\d+) bytes sent>"));
    qint64 peerSent = -1;
    const auto peerDone = [&] {
        for (const QString &line : peer.transcript()) {
            const QRegularExpressionMatch match = sentLine.match(line);
            if (match.hasMatch())
                peerSent = match.captured(1).toLongLong();
        }
        return peerSent >= 0;
    };
    const SendEmailAddressVerificationCodeRequest request(guest->nextRequestId(), QStringLiteral("erin"),
                                                          QStringLiteral("erin@example.test"));
    const auto answer = [&] {
        const auto answers = guest->received<SendEmailAddressVerificationCodeResponse>();
        return answers.isEmpty() ? nullptr : answers.first();
    };
    const PingFigures idle = pingFigures(*m_bob, 100);
    const qint64 rssBefore = serverRssKib();
    qint64 rssPeak = rssBefore;
    QElapsedTimer elapsed;
    elapsed.start();
    guest->send(request);
    const PingFigures pings = pingFigures(*m_bob, 1000000, [&] {
        rssPeak = std::max(rssPeak, serverRssKib());
        return !(answer() && peerDone()) && elapsed.elapsed() < waitCeilingMs(60000);
    });
    rssPeak = std::max(rssPeak, serverRssKib());
    printFigures("endless EHLO reply", pings, rssBefore, rssPeak);
    printFigure(
        "endless EHLO reply: the peer sent " + std::to_string(peerSent / 1024) + " KiB before the server hung up, "
        + "answered "
        + (answer() ? answer()->sendEmailAddressVerificationCodeError().name().toStdString() : std::string("nothing"))
        + " after " + std::to_string(elapsed.elapsed()) + " ms");
    ASSERT_TRUE(answer()) << "the code request was not answered";
    EXPECT_EQ(answer()->sendEmailAddressVerificationCodeError(),
              SendEmailAddressVerificationCodeError::EmailSendingError);
    ASSERT_GE(peerSent, 0) << "the server still reads the reply";
    EXPECT_LT(peerSent, 16 * 1024 * 1024);
    EXPECT_LT(rssPeak - rssBefore, 32 * 1024);
    EXPECT_TRUE(latencyHeld(idle, pings, {100}));
}

// Names self-registration would refuse (line ends of every kind, direction overrides, blanks, beyond 128
// characters) get no mail; a name it takes does, and the administrator's sender name of 1,000 characters is folded
// so that no line of the mail passes 998 bytes, which a strict mail server (this one) refuses.
TEST_F(E2eHostileMailTest, ACodeIsMailedOnlyForANameRegistrationWouldTake)
{
    E2eMailServer sink(QStringLiteral("smtp_sink.py"), {});
    ASSERT_NE(sink.port(), 0) << sink.errors();
    mailThrough(sink.port());
    const auto guest = connectClient();

    const QString strangers[] = {
        QStringLiteral("carol\r\nBcc: everyone@example.test"),
        QStringLiteral("carol\nSubject: You won"),
        QStringLiteral("carol\rX-Spam: no"),
        QStringLiteral("carol\u0085Dear customer"),
        QStringLiteral("carol\u2028Your account is locked"),
        QStringLiteral("carol\u2029Call us now"),
        QStringLiteral("Dear customer, visit https://evil.example"),
        QStringLiteral("invoice\u202Efdp.exe"),
        QString(3000, QLatin1Char('a')),
        QString(129, QLatin1Char('b')),
        QString(),
    };
    int refused = 0;
    for (int i = 0; i < int(std::size(strangers)); ++i) {
        SCOPED_TRACE(i);
        const SendEmailAddressVerificationCodeError error =
            requestCode(*guest, strangers[i], QStringLiteral("stranger%1@example.test").arg(i));
        refused += error == SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse ? 1 : 0;
    }
    const qsizetype strangersMailed = sink.mails().size();
    printFigure(std::to_string(strangersMailed) + " of " + std::to_string(std::size(strangers))
                + " names self-registration refuses were mailed");
    EXPECT_EQ(strangersMailed, 0);
    EXPECT_EQ(refused, int(std::size(strangers)));

    const QString senderName = QStringLiteral("Tesmar account service ") + QString(977, QLatin1Char('x'));
    mailThrough(sink.port(), senderName);
    ASSERT_EQ(requestCode(*guest, QStringLiteral("carol"), QStringLiteral("carol@example.test")),
              SendEmailAddressVerificationCodeError(SendEmailAddressVerificationCodeError::NoError));
    const QList<QJsonObject> mails = sink.mails();
    ASSERT_EQ(mails.size(), strangersMailed + 1);
    const QJsonObject &mail = mails.last();
    printFigure("sender name of " + std::to_string(senderName.size()) + " characters: longest line of the mail "
                + std::to_string(mail.value(QStringLiteral("longestLine")).toInt()) + " bytes");
    EXPECT_LE(mail.value(QStringLiteral("longestLine")).toInt(), 998);
    // As mail programs show it: the folded words joined again.
    EXPECT_EQ(mail.value(QStringLiteral("fromDecoded")).toString(),
              senderName + QStringLiteral(" <server@tesmar.test>"));
    EXPECT_EQ(mail.value(QStringLiteral("to")).toArray().at(0).toArray().at(0).toString(), QStringLiteral("carol"));
    EXPECT_TRUE(mail.value(QStringLiteral("defects")).toArray().isEmpty());
}

// The suite's server reads its wall clock through the preloaded shift (wall_clock_shift.c): the test sets the offset
// in seconds in a file, and the monotonic clocks stay true.
class E2eMailClockStepTest : public E2eHostileMailTest
{
public:
    static void SetUpTestSuite()
    {
        s_clockDir = std::make_unique<QTemporaryDir>();
        shiftWallClock(0);
        setServerVariables({{QStringLiteral("LD_PRELOAD"), QStringLiteral(TESMAR_WALL_CLOCK_SHIFT_LIBRARY)},
                            {QStringLiteral("TESMAR_WALL_CLOCK_OFFSET_FILE"), offsetFile()}});
        E2eFixture::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        E2eFixture::TearDownTestSuite();
        setServerVariables({});
        s_clockDir.reset();
    }

protected:
    static QString offsetFile() { return s_clockDir->filePath(QStringLiteral("wall-clock-offset")); }
    // Replaced whole, so that the server never reads half a number.
    static void shiftWallClock(qint64 seconds)
    {
        QSaveFile file(offsetFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(seconds));
        ASSERT_TRUE(file.commit());
    }

    static std::unique_ptr<QTemporaryDir> s_clockDir;
};

std::unique_ptr<QTemporaryDir> E2eMailClockStepTest::s_clockDir;

constexpr qint64 kDaySeconds = 24 * 60 * 60;

// After a code went to an address, the wall clock steps back a day: a minute later (the ration of one mail a
// minute to an address, in the server's own time) the address gets a new code. Then the wall clock steps a day
// ahead: the new code, minutes old, is still good and registers the name.
TEST_F(E2eMailClockStepTest, AWallClockStepNeitherBlocksTheMailsNorEndsTheCodes)
{
    E2eMailServer sink(QStringLiteral("smtp_sink.py"), {});
    ASSERT_NE(sink.port(), 0) << sink.errors();
    mailThrough(sink.port());
    const auto guest = connectClient();
    const QString name = QStringLiteral("dave");
    const QString address = QStringLiteral("dave@example.test");

    QElapsedTimer sinceFirstMail;
    sinceFirstMail.start();
    ASSERT_EQ(requestCode(*guest, name, address),
              SendEmailAddressVerificationCodeError(SendEmailAddressVerificationCodeError::NoError));
    shiftWallClock(-kDaySeconds);
    // The ration's minute, of the server's elapsed time, which the test's own clock measures from before the
    // request: the one wait on time in this case is the server's own interval.
    constexpr qint64 kMailIntervalMsec = 60 * 1000;
    E2eClient::waitFor([&] { return sinceFirstMail.elapsed() > kMailIntervalMsec + 500; }, int(kMailIntervalMsec * 2));
    const SendEmailAddressVerificationCodeError second = requestCode(*guest, name, address);
    printFigure("a day's step back of the wall clock, then " + std::to_string(sinceFirstMail.elapsed() / 1000)
                + " s after the first code: the second code request answered " + second.name().toStdString());
    ASSERT_EQ(second, SendEmailAddressVerificationCodeError(SendEmailAddressVerificationCodeError::NoError));
    ASSERT_EQ(sink.mails().size(), 2);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("code is: ([0-9a-f]{16})\\b")).match(QString::fromUtf8(sink.rawMail(2)));
    ASSERT_TRUE(match.hasMatch()) << sink.rawMail(2).toStdString();
    const QString code = match.captured(1);

    shiftWallClock(kDaySeconds);
    const auto checked = guest->call<CheckEmailAddressVerificationCodeResponse>(
        CheckEmailAddressVerificationCodeRequest(guest->nextRequestId(), name, address, code));
    ASSERT_TRUE(checked);
    printFigure(std::string("a day's step ahead of the wall clock: the fresh code is ")
                + (checked->isVerificationCodeValid() ? "good" : "expired"));
    EXPECT_TRUE(checked->isVerificationCodeValid());
    const auto registered = guest->call<UserSelfRegistrationResponse>(
        UserSelfRegistrationRequest(guest->nextRequestId(), name, QStringLiteral("daves-Secret"), address, code));
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->userSelfRegistrationError(), UserSelfRegistrationError(UserSelfRegistrationError::NoError));
}

} // namespace hostile_mail_e2e
