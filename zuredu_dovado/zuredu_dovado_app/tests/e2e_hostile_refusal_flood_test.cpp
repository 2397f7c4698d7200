// End to end, against the real program: one connection repeats a request the server refuses, as fast as it can
// write, to fill the log. A logged-in user posts into a room he is not in, sends a type no client may send, and a
// connection that never logged in asks for what needs a login. Each refusal leaves its trace, the first line of
// its kind, and the flood leaves a few lines a minute instead of one per message.
#include "e2e_fixture.h"

#include "create_text_message_request.h"
#include "data_frame.h"
#include "server_error_event.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"

#include <functional>
#include <iostream>

using namespace client_server_protocol;

namespace {

constexpr int kRefusalFloodMessages = 20000;
// Lines at the info level and above that the whole flood may leave: the limiter admits ten a minute per user and
// type, and the server's other work in the same seconds writes a few more.
constexpr qsizetype kMaxLinesOfARefusalFlood = 200;

class E2eHostileRefusalFloodTest : public E2eTeamFixture
{
protected:
    // The server's lines so far at the info level and above. Both channels together: warnings and worse go to
    // standard error, the rest to standard output, so a new line may land in the middle of the text.
    static QStringList serverLines()
    {
        QStringList lines = server().output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString &line) { return line.contains(QLatin1String(" DEBUG ")); });
        return lines;
    }

    // Sends the message's frame the number of times, in writes of a thousand frames, and waits until the server
    // has dealt with all of them (the round trip answers after them).
    static void flood(E2eClient &client, const std::function<NetworkMessage *(quint32 requestId)> &make,
                      const std::function<bool(E2eClient &)> &roundTrip)
    {
        for (int sent = 0; sent < kRefusalFloodMessages;) {
            QByteArray frames;
            for (int i = 0; i < 1000 && sent < kRefusalFloodMessages; ++i, ++sent) {
                const std::unique_ptr<NetworkMessage> message(make(client.nextRequestId()));
                frames += DataFrame(message->toByteArray(false)).toByteArray();
            }
            client.sendRaw(frames);
        }
        EXPECT_TRUE(roundTrip(client)) << "the flood was not answered";
        client.forgetReceived();
    }

    static bool loggedInRoundTrip(E2eClient &client) { return client.roundTrip(); }
};

TEST_F(E2eHostileRefusalFloodTest, ARefusalRepeatedAtWillLeavesAFewLinesAndItsFirst)
{
    const qint64 closedRoom = createPublicRoom(*m_admin, QStringLiteral("Board room"), {m_alice->userId()});
    ASSERT_GT(closedRoom, 0);
    std::unique_ptr<E2eClient> stranger = connectClient();
    ASSERT_NE(stranger, nullptr);

    const struct {
        const char *label;
        E2eClient *client;
        std::function<NetworkMessage *(quint32 requestId)> make;
        std::function<bool(E2eClient &)> roundTrip;
        // The line of the first refusal.
        QString firstLine;
    } floods[] = {
        {"bob posts into a room he is not in", m_bob.get(),
         [&](quint32 requestId) {
             return new CreateTextMessageRequest(requestId, closedRoom, 0, TextMessageType::Regular,
                                                 TextMarkupType::TextPlain, QStringLiteral("let me in"), QByteArray());
         },
         loggedInRoundTrip, QStringLiteral("Permission denied, operation 'CreateTextMessageRequest', user 'bob'")},
        {"bob sends a type no client may send", m_bob.get(),
         [](quint32) { return new ServerErrorEvent(QStringLiteral("not from a client")); }, loggedInRoundTrip,
         QStringLiteral("Permission denied, operation 'ServerErrorEvent', user 'bob'")},
        {"a connection that never logged in posts", stranger.get(),
         [&](quint32 requestId) {
             return new CreateTextMessageRequest(requestId, closedRoom, 0, TextMessageType::Regular,
                                                 TextMarkupType::TextPlain, QStringLiteral("anyone?"), QByteArray());
         },
         [](E2eClient &client) {
             return client.call<TcpPingResponse>(TcpPingRequest(client.nextRequestId(), 0, -1)) != nullptr;
         },
         QStringLiteral("Login required, operation 'CreateTextMessageRequest'")},
    };
    for (const auto &attack : floods) {
        SCOPED_TRACE(attack.label);
        const QStringList before = serverLines();
        flood(*attack.client, attack.make, attack.roundTrip);
        const QStringList after = serverLines();
        const qsizetype lines = after.size() - before.size();
        const qsizetype bytes = after.join(QLatin1Char('\n')).size() - before.join(QLatin1Char('\n')).size();
        std::cout << "[ figures ] " << attack.label << ": " << kRefusalFloodMessages << " messages, " << lines
                  << " lines of " << bytes << " bytes" << std::endl;
        EXPECT_LE(lines, kMaxLinesOfARefusalFlood);
        EXPECT_GT(after.filter(attack.firstLine).size(), before.filter(attack.firstLine).size())
            << after.mid(before.size(), 20).join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
