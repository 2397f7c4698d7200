// End to end, against the running server program: what the web API's login answers while failed logins keep the
// caller's address locked out. The owner of the right password is told to wait and for how long, instead of being
// told the password is wrong; a name that does not exist is paused exactly like one that does, so the answers tell
// no one which names exist, and the browser client shows the server's words. Peers use addresses of the loopback
// network of their own (curl binds its source to 127.0.0.x). Each case prints its figures on a line starting with
// "[ figures ]".
#include "e2e_fixture.h"

#include "login_throttle.h"
#include "test_timing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <iostream>

namespace web_login_lockout_e2e {

const QString kInvalid = QStringLiteral("The username or password is invalid.");

// One answer of POST /api/v1/login: the status (0 when none came), the headers' names in order, "Retry-After" and
// the error text.
struct LoginAnswer
{
    int status = 0;
    QByteArrayList headerNames;
    QByteArray retryAfter;
    QString errorText;
    QByteArray raw;

    // The error text with its figures taken out, for comparing answers that differ only by the seconds left.
    QString errorTextWithoutFigures() const
    {
        return QString(errorText).replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("N"));
    }
};

class E2eWebLoginLockoutTest : public E2eFixture
{
protected:
    // Posts the login from the source address with curl, which writes the head and then the body.
    static LoginAnswer postLogin(const QString &source, const QString &userName, const QString &password)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("userName"), userName},
                                                          {QStringLiteral("password"), password}})
                                    .toJson(QJsonDocument::Compact);
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sk"), QStringLiteral("--interface"), source, QStringLiteral("--max-time"),
                    QString::number(waitCeilingMs(60000) / 1000), QStringLiteral("-D"), QStringLiteral("-"),
                    QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                    QStringLiteral("--data-binary"), QString::fromUtf8(body),
                    QStringLiteral("https://127.0.0.1:%1/api/v1/login").arg(port())});
        LoginAnswer answer;
        if (!curl.waitForFinished(waitCeilingMs(90000))) {
            curl.kill();
            curl.waitForFinished();
            ADD_FAILURE() << "curl did not end";
            return answer;
        }
        answer.raw = curl.readAllStandardOutput();
        const qsizetype headEnd = answer.raw.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return answer;
        const QByteArrayList head = answer.raw.left(headEnd).split('\n');
        answer.status = head.first().split(' ').value(1).toInt();
        for (qsizetype i = 1; i < head.size(); ++i) {
            const qsizetype colon = head.at(i).indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = head.at(i).left(colon).trimmed();
            answer.headerNames.append(name.toLower());
            if (name.compare("Retry-After", Qt::CaseInsensitive) == 0)
                answer.retryAfter = head.at(i).mid(colon + 1).trimmed();
        }
        answer.errorText =
            QJsonDocument::fromJson(answer.raw.mid(headEnd + 4)).object().value(QStringLiteral("errorText")).toString();
        return answer;
    }

    // Fails the login of the name from the address as often as a lock-out takes; each failure is a wrong
    // password's answer.
    static void failUntilLockedOut(const QString &source, const QString &userName)
    {
        for (int i = 0; i < LoginThrottle::kMaxFailures; ++i) {
            const LoginAnswer failed = postLogin(source, userName, QStringLiteral("guess %1").arg(i));
            EXPECT_EQ(failed.status, 401) << failed.raw.constData();
            EXPECT_EQ(failed.errorText, kInvalid) << failed.raw.constData();
        }
    }

    // A locked-out login's answer: 429 with the seconds left, in the header and in the text alike, and whether the
    // whole address is paused or only the account from it.
    static void expectPaused(const LoginAnswer &answer, bool wholeAddress = false)
    {
        EXPECT_EQ(answer.status, 429) << answer.raw.constData();
        const int seconds = answer.retryAfter.toInt();
        EXPECT_GE(seconds, 1) << answer.raw.constData();
        EXPECT_LE(seconds, LoginThrottle::kFirstLockoutMsec / 1000) << answer.raw.constData();
        EXPECT_EQ(answer.errorText, QStringLiteral("Too many failed logins: %1 from this address are paused for %2 "
                                                   "seconds.")
                                        .arg(wholeAddress ? QStringLiteral("logins")
                                                          : QStringLiteral("this account's logins"))
                                        .arg(seconds));
    }
};

TEST_F(E2eWebLoginLockoutTest, TheRightPasswordDuringALockoutIsToldToWait)
{
    const QString locked = QStringLiteral("127.0.0.41");
    failUntilLockedOut(locked, QStringLiteral("bob"));
    const LoginAnswer paused = postLogin(locked, QStringLiteral("bob"), password(QStringLiteral("bob")));
    expectPaused(paused);
    // The lock-out holds for that address only.
    const LoginAnswer elsewhere = postLogin(QStringLiteral("127.0.0.42"), QStringLiteral("bob"),
                                            password(QStringLiteral("bob")));
    EXPECT_EQ(elsewhere.status, 200) << elsewhere.raw.constData();
    std::cout << "[ figures ] right password from the locked-out address: HTTP " << paused.status
              << ", Retry-After " << paused.retryAfter.constData() << ", \"" << paused.errorText.toStdString()
              << "\"; from another address: HTTP " << elsewhere.status << std::endl;
}

TEST_F(E2eWebLoginLockoutTest, AnUnknownNameIsPausedLikeAKnownOne)
{
    const QString knownSource = QStringLiteral("127.0.0.43");
    const QString unknownSource = QStringLiteral("127.0.0.44");
    // Each address is asked right after its own lock-out, so that no slow machine outlasts the minute it holds.
    failUntilLockedOut(knownSource, QStringLiteral("alice"));
    const LoginAnswer known = postLogin(knownSource, QStringLiteral("alice"), password(QStringLiteral("alice")));
    failUntilLockedOut(unknownSource, QStringLiteral("nobody-by-this-name"));
    const LoginAnswer unknown = postLogin(unknownSource, QStringLiteral("nobody-by-this-name"), QStringLiteral("x"));
    for (const LoginAnswer *answer : {&known, &unknown})
        expectPaused(*answer);
    EXPECT_EQ(unknown.headerNames, known.headerNames);
    EXPECT_EQ(unknown.errorTextWithoutFigures(), known.errorTextWithoutFigures());
    std::cout << "[ figures ] locked out by a known name: HTTP " << known.status << " Retry-After "
              << known.retryAfter.constData() << "; by an unknown name: HTTP " << unknown.status << " Retry-After "
              << unknown.retryAfter.constData() << std::endl;
}

// An office behind one address: a typist who mistypes five times is paused, and only his account from there; a
// colleague logs in with her password. A guesser who tries many names from one address is paused at the address's
// own mark, whatever name comes next.
TEST_F(E2eWebLoginLockoutTest, OneTypistDoesNotLockOutHisOfficeButAGuesserAcrossNamesIsPaused)
{
    const QString office = QStringLiteral("127.0.0.45");
    failUntilLockedOut(office, QStringLiteral("alice"));
    expectPaused(postLogin(office, QStringLiteral("alice"), password(QStringLiteral("alice"))));
    const LoginAnswer colleague = postLogin(office, QStringLiteral("bob"), password(QStringLiteral("bob")));
    EXPECT_EQ(colleague.status, 200) << colleague.raw.constData();

    const QString guesser = QStringLiteral("127.0.0.46");
    for (int i = 0; i < LoginThrottle::kMaxAddressFailures; ++i) {
        const LoginAnswer failed = postLogin(guesser, QStringLiteral("name%1").arg(i), QStringLiteral("guess"));
        EXPECT_EQ(failed.status, 401) << i << ": " << failed.raw.constData();
    }
    const LoginAnswer paused = postLogin(guesser, QStringLiteral("bob"), password(QStringLiteral("bob")));
    expectPaused(paused, true);
    std::cout << "[ figures ] a colleague behind a typist's address: HTTP " << colleague.status << "; after "
              << LoginThrottle::kMaxAddressFailures << " names from one address, a right password: HTTP "
              << paused.status << std::endl;
}

// A name is counted as the directory login takes it, letter case aside, local names too: a guesser gains no tries by
// spelling one name five ways, and the owner's right password after them waits out the pause.
TEST_F(E2eWebLoginLockoutTest, SpellingsOfOneNameShareItsPause)
{
    const QString source = QStringLiteral("127.0.0.47");
    const QStringList spellings{QStringLiteral("Bob"), QStringLiteral("bOb"), QStringLiteral("boB"),
                                QStringLiteral("BOB"), QStringLiteral("BoB")};
    ASSERT_EQ(spellings.size(), LoginThrottle::kMaxFailures);
    for (const QString &spelling : spellings) {
        const LoginAnswer failed = postLogin(source, spelling, QStringLiteral("guess"));
        EXPECT_EQ(failed.status, 401) << spelling.toStdString() << ": " << failed.raw.constData();
    }
    const LoginAnswer paused = postLogin(source, QStringLiteral("bob"), password(QStringLiteral("bob")));
    expectPaused(paused);
    std::cout << "[ figures ] after " << spellings.size()
              << " spellings of bob from one address, his right password: HTTP " << paused.status << ", Retry-After "
              << paused.retryAfter.constData() << std::endl;
}

TEST_F(E2eWebLoginLockoutTest, TheBrowserSaysLoginsArePausedInsteadOfAWrongPassword)
{
    // Chromium connects from 127.0.0.1, which no other case of this suite locks out; the lock-out lasts a minute,
    // far longer than the browser takes to start.
    failUntilLockedOut(QStringLiteral("127.0.0.1"), QStringLiteral("alice"));
    const ProcessResult run = runBrowserCheck(QStringLiteral("login-paused"), QStringLiteral("alice"), {},
                                              QStringLiteral("e2e_login_paused_artifacts"));
    EXPECT_EQ(run.exitCode, 0) << run.output().toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QLatin1String("PASS"))) << run.output().toStdString();
}

} // namespace web_login_lockout_e2e
