// End to end: a request whose last write comes after work on a thread pool (a password wrapped or checked, an
// upload copied) is answered when that write fails, as the storage failure, and the next request of its kind is
// served; nothing of it is held (a staged copy, the login's place). The database's writes are made to fail by a
// trigger that the test adds to the server's live file and takes away again.
#include "e2e_client.h"
#include "e2e_fixture.h"
#include "own_server.h"
#include "test_timing.h"

#include "create_user_request.h"
#include "create_user_response.h"
#include "login_request.h"
#include "login_response.h"
#include "response_error.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace client_server_protocol;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_continuation_failures {

// One statement on the server's live database, waiting for a turn of the server that holds the write lock.
void changeSchema(const QString &database, const QString &sql)
{
    const ProcessResult result = runProcess(QStringLiteral("sqlite3"),
                                            {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), database, sql});
    EXPECT_EQ(result.exitCode, 0) << sql.toStdString() << ": " << result.standardError.toStdString();
}

// curl posting a text and one file to the share-files route as the administrator; the HTTP status, or "no answer".
QString share(const OwnServer &own, qint64 roomId, const QString &filePath)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sk"), QStringLiteral("--max-time"),
                QString::number(waitCeilingMs(E2eClient::WaitMsec) / 1000), QStringLiteral("-o"),
                QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-u"),
                QStringLiteral("admin:") + own.adminPassword(), QStringLiteral("-F"),
                QStringLiteral("message={\"content\":\"a drawing\"};type=application/json"), QStringLiteral("-F"),
                QStringLiteral("file=@%1;filename=drawing.bin").arg(filePath),
                QStringLiteral("https://127.0.0.1:%1/api/v1/share-files?roomId=%2").arg(own.port()).arg(roomId)});
    if (!E2eClient::waitFor([&] { return curl.state() == QProcess::NotRunning; }, E2eClient::WaitMsec + 10000))
        return QStringLiteral("no answer");
    const QString status = QString::fromLatin1(curl.readAllStandardOutput());
    return status == QStringLiteral("000") ? QStringLiteral("no answer") : status;
}

TEST(E2eContinuationFailuresTest, AWriteAfterPoolWorkThatFailsIsAnsweredAndTheNextRequestIsServed)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Drawings"), {});
    ASSERT_GT(roomId, 0);
    const QString storageFailure = ResponseError::storageFailure().errorText();

    // A user whose password is set, and whose phone logs in.
    const QString firstPassword = QStringLiteral("carols-First-1");
    const auto created = admin->call<CreateUserResponse>(
        CreateUserRequest(admin->nextRequestId(), QStringLiteral("carol"), firstPassword, UserProperties()));
    ASSERT_TRUE(created);
    ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
    const qint64 carolsId = created->createdUser().userId();
    // A connection past its handshake, not logged in.
    const auto connect = [&own] {
        auto client = std::make_unique<E2eClient>(own.port());
        EXPECT_TRUE(client->waitForEncrypted());
        EXPECT_TRUE(client->handshake());
        return client;
    };
    const auto carol = connect();
    ASSERT_EQ(carol->login(QStringLiteral("carol"), firstPassword).status(), LoginResponseStatus::Success);
    QString carolsPassword = firstPassword;
    int passwords = 1;

    QTemporaryDir uploads;
    ASSERT_TRUE(uploads.isValid());
    const QString drawing = uploads.filePath(QStringLiteral("drawing.bin"));
    {
        QFile file(drawing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(256 * 1024, 'd'));
    }
    int users = 0;

    // Each request's answer text: empty for a success, the storage failure's text, or "no answer".
    struct Case {
        const char *name;
        const char *refusedWrite; // the trigger's event: what the request's last write does
        std::function<QString()> request;
    };
    const Case cases[] = {
        {"a user created once the password is wrapped", "INSERT ON USER",
         [&] {
             return admin->refusalOf(CreateUserRequest(admin->nextRequestId(), QStringLiteral("dave%1").arg(++users),
                                                       QStringLiteral("a-Secret-1"), UserProperties()));
         }},
        {"a password set once the current one is checked", "UPDATE ON USER",
         [&] {
             const QString next = QStringLiteral("carols-Next-%1").arg(++passwords);
             const QString text =
                 carol->refusalOf(SetUserPasswordRequest(carol->nextRequestId(), carolsId, carolsPassword, next));
             if (text.isEmpty())
                 carolsPassword = next;
             return text;
         }},
        {"a phone's login, whose session is kept across restarts", "INSERT ON USER_SESSION_SNAPSHOT",
         [&] {
             // A login's answer carries only its status: a refusal of the right password is the failure here.
             const auto phone = connect();
             const auto answer = phone->call<LoginResponse>(
                 LoginRequest(phone->nextRequestId(), QStringLiteral("carol"), carolsPassword,
                              ClientType(ClientType::Android), QStringLiteral("phone-token"), true));
             if (!answer)
                 return QStringLiteral("no answer");
             return answer->status() == LoginResponseStatus::Success ? QString() : storageFailure;
         }},
        {"a web upload whose attachment is put in verification", "UPDATE ON ATTACHMENT",
         [&] {
             // The web API answers the storage failure as 503.
             const QString status = share(own, roomId, drawing);
             if (status == QStringLiteral("200"))
                 return QString();
             return status == QStringLiteral("503") ? storageFailure : status;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString trigger = QStringLiteral("CREATE TRIGGER REFUSE_WRITE BEFORE %1 BEGIN SELECT "
                                               "RAISE(ABORT, 'the disk is gone'); END")
                                    .arg(QLatin1String(c.refusedWrite));
        changeSchema(own.database(), trigger);
        EXPECT_EQ(c.request(), storageFailure) << own.output().right(3000).toStdString();
        changeSchema(own.database(), QStringLiteral("DROP TRIGGER REFUSE_WRITE"));
        EXPECT_EQ(c.request(), QString()) << own.output().right(3000).toStdString();
    }
    // No upload's copy is left behind, and the server still answers.
    EXPECT_TRUE(
        QDir(own.attachmentsDir() + QStringLiteral("/staging")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(admin->roundTrip());
    EXPECT_TRUE(own.stop()) << own.output().right(3000).toStdString();
}

} // namespace e2e_continuation_failures
