// End to end, against the running server program: a login under a name far longer than any account's, made of a
// letter and tens of thousands of combining marks (whose folding for the login pauses grows with the square of
// their run). Through the web API's login and the framed login alike it is answered as a wrong password without a
// password check, and another user's pings meanwhile keep the latency they had before it. Each case prints its
// figures on a line starting with "[ figures ]".
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"

#include "login_response.h"
#include "test_timing.h"
#include "tsan_annotations.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <memory>
#include <vector>

using namespace client_server_protocol;

namespace e2e_long_login_names {

using e2e_raw_https::RawHttpsConnection;

// "a" and 32,000 combining marks of two classes in turn (an acute accent above, a grave one below), each of which
// the folding must move in front of the marks before it: a web login body of about 64 KB, under the limit of the
// routes without credentials.
QString longName()
{
    QString name = QStringLiteral("a");
    for (int i = 0; i < 16000; ++i)
        name += QStringLiteral("\u0301\u0316");
    return name;
}

class E2eLongLoginNamesTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        // Each case logs in under ThreadSanitizer too, but the bystander's latency is a figure of the ASan build.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the latency cases run in the ASan build";
        E2eFixture::SetUp();
    }

    static QByteArray webLoginRequest(const QString &userName, const QString &password)
    {
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("userName"), userName}, {QStringLiteral("password"), password}})
                .toJson(QJsonDocument::Compact);
        return "POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port())
            + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
            + body;
    }
};

// Web logins from three addresses and a framed one, all at once: the folds of one login would hold the main
// thread a few seconds each, and those of logins sent together queue ahead of the others' pings.
TEST_F(E2eLongLoginNamesTest, ANameOfCombiningMarksIsRefusedAsAWrongPasswordWithoutHoldingOthersUp)
{
    PingerThread pinger(port(), QStringLiteral("alice"), password(QStringLiteral("alice")));
    ASSERT_TRUE(pinger.waitUntilPinging());
    const PingFigures before = pinger.takeFigures(200);

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<RawHttpsConnection>> web;
    for (const char *source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        web.push_back(std::make_unique<RawHttpsConnection>(port(), QString::fromLatin1(source)));
        ASSERT_TRUE(web.back()->waitForEncrypted());
    }
    const std::unique_ptr<E2eClient> framed = connectClient();
    ASSERT_TRUE(framed);
    for (const auto &connection : web)
        connection->write(webLoginRequest(longName(), QStringLiteral("any password")));
    const LoginResponse login = framed->login(longName(), QStringLiteral("any password"));
    const qint64 framedMsec = clock.elapsed();
    QList<int> webStatuses;
    for (const auto &connection : web)
        webStatuses.append(connection->waitForAnswer(waitCeilingMs(120000)).status);
    const qint64 webMsec = clock.elapsed();
    bool allAnswered = false;
    const PingFigures during = pinger.stop(&allAnswered);

    std::cout << "[ figures ] a name of 32,000 combining marks, 3 web logins and a framed one at once: answered after "
              << webMsec << " ms (the framed one " << login.status().name().toStdString() << " after " << framedMsec
              << " ms); alice's pings p99 " << before.p99Msec << " ms before, " << during.p99Msec << " ms during (max "
              << during.maxMsec << " ms, " << during.answered << " answered)" << std::endl;
    EXPECT_EQ(webStatuses, QList<int>({401, 401, 401}));
    EXPECT_EQ(login.status().value(), LoginResponseStatus::InvalidPasswordError);
    EXPECT_TRUE(allAnswered);
    // On a loaded machine the pings wait a while already; the refusals add next to nothing to that.
    EXPECT_TRUE(latencyHeld(before, during, {250, 3}));

    // The refusals were counted under their addresses, not held against the names that do exist.
    EXPECT_GT(loginAs(QStringLiteral("bob"))->userId(), 0);
}

} // namespace e2e_long_login_names
