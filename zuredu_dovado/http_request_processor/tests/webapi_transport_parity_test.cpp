// The framed protocol and the web API take a request the same road: the same requester asking the same thing gets
// the same decision on either transport. Each row is sent once as a framed request on a logged-in connection and
// once as its web route with a web session; granted means an answer without an error (framed) or 200 (web).
#include "webapi_fixture.h"

#include "create_text_message_request.h"
#include "delete_text_message_request.h"
#include "response.h"
#include "server_error_event.h"
#include "text_messages_in_room_request.h"

#include <QJsonObject>

#include <limits>
#include <optional>

using namespace client_server_protocol;

namespace {

class WebApiTransportParityTest : public WebApiTeamFixture
{
protected:
    // Whether the framed answer grants the request: an answer without an error. A refusal comes as the request's
    // error response or, for a type without one, as a server error event.
    bool framedGrants(qint64 userId, const Request &request)
    {
        const LoggedInClient client = loggedInClient(userId);
        client.client->send(request);
        std::optional<bool> granted;
        waitFor([&] {
            for (const auto &message : received(client)) {
                const auto response = std::dynamic_pointer_cast<Response>(message);
                if (response && response->requestId() == request.requestId())
                    granted = response->error().errorCode() == 0;
                else if (std::dynamic_pointer_cast<ServerErrorEvent>(message))
                    granted = false;
            }
            return granted.has_value();
        });
        EXPECT_TRUE(granted.has_value()) << "no framed answer";
        return granted.value_or(false);
    }

    // A new message of bob's in the room, so that a deletion on one transport leaves the other its own.
    qint64 newMessageOfBob()
    {
        return insertTextMessage(m_bob, m_room, 0, ++m_createdUtcMillis, QStringLiteral("m")).textMessageId();
    }

    qint64 m_createdUtcMillis = 1000;
};

TEST_F(WebApiTransportParityTest, TheSameRequesterAndRequestGetTheSameDecisionOnBothTransports)
{
    qint64 missingRoom = 999999;
    enum Action { Read, Post, Delete };
    struct Row {
        const char *name;
        qint64 *requester;
        Action action;
        qint64 *roomId;
        bool isGranted;
    };
    const Row rows[] = {
        {"a member reads the room", &m_ann, Read, &m_room, true},
        {"an outsider reads the room", &m_carol, Read, &m_room, false},
        {"a member reads a room that does not exist", &m_ann, Read, &missingRoom, false},
        {"a member posts", &m_ann, Post, &m_room, true},
        {"an outsider posts", &m_carol, Post, &m_room, false},
        {"the author deletes his message", &m_bob, Delete, &m_room, true},
        {"an outsider deletes a message", &m_carol, Delete, &m_room, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 userId = *row.requester;
        const Headers web = cookie(newSessionId(userId));
        bool isFramedGranted = false;
        int webStatus = 0;
        switch (row.action) {
        case Read:
            isFramedGranted =
                framedGrants(userId,
                             TextMessagesInRoomRequest(1, *row.roomId, 0, std::numeric_limits<qint64>::max(), 20,
                                                       TextMessagesInRoomRequest::Previous));
            webStatus = get(QStringLiteral("/api/v1/rooms/%1/messages").arg(*row.roomId), web).status;
            break;
        case Post:
            isFramedGranted = framedGrants(userId,
                                           CreateTextMessageRequest(2, *row.roomId, 0, TextMessageType::Regular,
                                                                    TextMarkupType::TextPlain, QStringLiteral("framed"),
                                                                    QByteArray()));
            webStatus = post(QStringLiteral("/api/v1/rooms/%1/messages").arg(*row.roomId),
                             QJsonObject{{QStringLiteral("content"), QStringLiteral("web")}}, web)
                            .status;
            break;
        case Delete:
            isFramedGranted = framedGrants(userId, DeleteTextMessageRequest(3, newMessageOfBob()));
            webStatus = call("DELETE", QStringLiteral("/api/v1/messages/%1").arg(newMessageOfBob()), {}, web).status;
            break;
        }
        EXPECT_EQ(isFramedGranted, row.isGranted);
        EXPECT_EQ(webStatus == 200, row.isGranted) << "web status " << webStatus;
    }
}

} // namespace
