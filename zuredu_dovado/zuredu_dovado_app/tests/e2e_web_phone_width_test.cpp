// End to end, against the running server program: the browser client in headless Chromium at a phone's screen
// size (390 x 844). The login page asks the server nothing that fails, and once logged in the open room and its
// comments fit the screen: nothing scrolls sideways, the message box keeps most of the width, Send and Comment are
// on the screen. The check itself is tests/browser/web_client_checks.py (its "phone" command); the test prints the
// path of the screenshot it takes of the room, and a failure leaves the page and the browser's console beside it.
#include "e2e_fixture.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"

#include <iostream>

using namespace client_server_protocol;

namespace web_phone_width_e2e {

class E2eWebPhoneWidthTest : public E2eFixture
{
};

TEST_F(E2eWebPhoneWidthTest, TheClientFitsAPhonesScreenAndItsLoginPageAsksNothingThatFails)
{
    {
        // The desktop clients go before the browser runs: this thread waits for it without serving them.
        const std::unique_ptr<E2eClient> admin = loginAs(QStringLiteral("admin"));
        const std::unique_ptr<E2eClient> bob = loginAs(QStringLiteral("bob"));
        const qint64 room = createPublicRoom(*admin, QStringLiteral("Phone"), {bob->userId()});
        ASSERT_GT(room, 0);
        // A long word too, which must wrap instead of widening the page.
        const QString text = QStringLiteral("A message on a small screen: ") + QString(120, u'w');
        const auto created = admin->call<CreateTextMessageResponse>(CreateTextMessageRequest(
            admin->nextRequestId(), room, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, QByteArray()));
        ASSERT_TRUE(created);
        ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
    }

    const ProcessResult run = runBrowserCheck(QStringLiteral("phone"), QStringLiteral("bob"),
                                              {QStringLiteral("--room"), QStringLiteral("Phone")},
                                              QStringLiteral("e2e_phone_width_artifacts"));
    for (const QString &line : run.standardOutput.split(u'\n')) {
        if (line.startsWith(QLatin1String("SCREENSHOT ")))
            std::cout << "[ figures ] the room at 390 x 844: " << line.mid(11).toStdString() << std::endl;
    }
    EXPECT_FALSE(run.crashed) << run.output().toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output().toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QLatin1String("PASS"))) << run.output().toStdString();
}

} // namespace web_phone_width_e2e
