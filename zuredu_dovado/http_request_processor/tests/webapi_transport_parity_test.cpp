// The framed protocol and the web API take a request the same road: the same requester asking the same thing gets
// the same decision on either transport and leaves the same trace. Each row is a web route and its framed twin, sent
// once as a framed request on a logged-in connection and once as the route with a web session, by a member of the
// room, by an outsider and by an administrator who is in none of its rooms. Compared: whether it is granted (an
// answer without an error; 200), the refusal's words where the web API shows them (403), the denial lines and the
// statistics entry of the twin's type. An outsider is answered as for a missing id: 404 in the same words.
#include "webapi_fixture.h"

#include "json_response/json_response.h"

#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "attachments_request.h"
#include "create_attachment_request.h"
#include "create_text_message_request.h"
#include "delete_attachment_request.h"
#include "delete_text_message_request.h"
#include "log_capture.h"
#include "network_message_statistician.h"
#include "response.h"
#include "rooms_by_room_ids_request.h"
#include "rooms_by_room_ids_response.h"
#include "server_error_event.h"
#include "set_text_messages_read_timestamps_request.h"
#include "text_messages_in_room_request.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <functional>
#include <limits>
#include <optional>

using namespace client_server_protocol;

namespace {

class WebApiTransportParityTest : public WebApiTeamFixture
{
protected:
    void SetUp() override
    {
        WebApiTeamFixture::SetUp();
        m_admin = addUser(QStringLiteral("root"), kPassword, true);
    }

    // What one transport did with one request.
    struct Trace {
        bool isGranted = false;
        // The refusal's words: the framed answer's error text, the web answer's "errorText" of a 403.
        QString refusal;
        int webStatus = 0;
        // The web answer's "errorText", whatever its status.
        QString webText;
        QStringList denialLines;
        qint64 counted = 0;
    };

    qint64 countedOf(const NetworkMessageType &type) const
    {
        const auto *statistician = m_processor->findChild<NetworkMessageStatistician *>();
        return statistician ? statistician->countSinceReport(type) : -1;
    }
    // The denial lines, with the ids of the entities the rows make afresh for each transport left out.
    static QStringList denialLines(const LogCapture &log)
    {
        static const QRegularExpression number(QStringLiteral("\\d+"));
        QStringList lines = log.messages(QtWarningMsg).filter(QStringLiteral("Permission denied, operation"));
        for (QString &line : lines)
            line.replace(number, QStringLiteral("#"));
        return lines;
    }

    // The framed answer: granted when it carries no error; an answer the row limits to what the requester may see
    // counts as granted only when `isSeen` says it shows what was asked.
    Trace framed(qint64 userId, const Request &request, const std::function<bool(const Response &)> &isSeen)
    {
        const LoggedInClient client = loggedInClient(userId);
        const qint64 countedBefore = countedOf(request.type());
        const LogCapture log(QtWarningMsg);
        client.client->send(request);
        Trace trace;
        std::optional<bool> granted;
        waitFor([&] {
            for (const auto &message : received(client)) {
                const auto response = std::dynamic_pointer_cast<Response>(message);
                if (response && response->requestId() == request.requestId()) {
                    granted = response->error().errorCode() == 0 && (!isSeen || isSeen(*response));
                    trace.refusal = response->error().errorText();
                } else if (const auto event = std::dynamic_pointer_cast<ServerErrorEvent>(message)) {
                    granted = false;
                    trace.refusal = event->explanation();
                }
            }
            return granted.has_value();
        });
        EXPECT_TRUE(granted.has_value()) << "no framed answer";
        trace.isGranted = granted.value_or(false);
        trace.denialLines = denialLines(log);
        trace.counted = countedOf(request.type()) - countedBefore;
        return trace;
    }

    Trace web(qint64 userId, const NetworkMessageType &twin, const std::function<Reply(const Headers &)> &send)
    {
        const Headers session = cookie(newSessionId(userId));
        const qint64 countedBefore = countedOf(twin);
        const LogCapture log(QtWarningMsg);
        const Reply reply = send(session);
        Trace trace;
        trace.webStatus = reply.status;
        trace.isGranted = reply.status == 200;
        if (reply.status == 403)
            trace.refusal = reply.json.value(QStringLiteral("errorText")).toString();
        trace.webText = reply.json.value(QStringLiteral("errorText")).toString();
        trace.denialLines = denialLines(log);
        trace.counted = countedOf(twin) - countedBefore;
        return trace;
    }

    // The route that deletes what the twin names by the field.
    template <class Twin, class Field>
    std::function<Reply(const Headers &, const Request &)> deletion(const QString &path, Field field)
    {
        return [this, path, field](const Headers &headers, const Request &twin) {
            return call("DELETE", QStringLiteral("/api/v1") + path.arg((static_cast<const Twin &>(twin).*field)()), {},
                        headers);
        };
    }

    // A new message of bob's in the room, so that a deletion on one transport leaves the other its own.
    qint64 newMessageOfBob()
    {
        return insertTextMessage(m_bob, m_room, 0, ++m_clock, QStringLiteral("m")).textMessageId();
    }
    // A finished upload of bob's under a new message of his.
    qint64 newAttachmentOfBob()
    {
        AttachmentEngine *attachments = engine()->attachmentEngine();
        const Attachment attachment = attachments->createAttachment(newMessageOfBob(), QStringLiteral("a.txt"), 1);
        EXPECT_TRUE(server()->attachmentFileStorage()->writeAttachmentFile(attachment.attachmentId(), "a"));
        attachments->updateAttachmentState(attachment.attachmentId(),
                                           AttachmentState::ReadyForDownloadFromServerToClient);
        return attachment.attachmentId();
    }

    qint64 m_admin = 0;
    qint64 m_clock = 1000;
};

TEST_F(WebApiTransportParityTest, EveryRouteWithAFramedTwinDecidesAndTracesAsItsTwin)
{
    const QString api = QStringLiteral("/api/v1");
    const QJsonObject content{{QStringLiteral("content"), QStringLiteral("text")}};
    const qint64 parent = newMessageOfBob();
    const qint64 newest = std::numeric_limits<qint64>::max();
    struct Row {
        const char *name;
        // The twin of the route for one requester, and the route itself.
        std::function<std::unique_ptr<Request>()> twin;
        std::function<bool(const Response &)> isSeen;
        std::function<Reply(const Headers &, const Request &)> route;
        // Granted to the member, the outsider and the administrator.
        bool granted[3];
    };
    const QList<Row> rows = {
        {"the room's messages",
         [&] {
             return std::make_unique<TextMessagesInRoomRequest>(1, m_room, 0, newest, 20,
                                                                TextMessagesInRoomRequest::Previous);
         },
         nullptr,
         [&](const Headers &h, const Request &) {
             return get(api + QStringLiteral("/rooms/%1/messages").arg(m_room), h);
         },
         {true, false, false}},
        {"a message in the room",
         [&] {
             return std::make_unique<CreateTextMessageRequest>(2, m_room, 0, TextMessageType::Regular,
                                                               TextMarkupType::TextPlain, QStringLiteral("text"),
                                                               QByteArray());
         },
         nullptr,
         [&](const Headers &h, const Request &) {
             return post(api + QStringLiteral("/rooms/%1/messages").arg(m_room), content, h);
         },
         {true, false, false}},
        {"the deletion of a message of bob's",
         [&] { return std::make_unique<DeleteTextMessageRequest>(3, newMessageOfBob()); },
         nullptr,
         deletion<DeleteTextMessageRequest>(QStringLiteral("/messages/%1"), &DeleteTextMessageRequest::textMessageId),
         {true, false, true}},
        {"the comments under a message",
         [&] {
             return std::make_unique<TextMessagesInRoomRequest>(4, m_room, parent, newest, 20,
                                                                TextMessagesInRoomRequest::Previous);
         },
         nullptr,
         [&](const Headers &h, const Request &) {
             return get(api + QStringLiteral("/messages/%1/comments").arg(parent), h);
         },
         {true, false, false}},
        {"a comment",
         [&] {
             return std::make_unique<CreateTextMessageRequest>(5, m_room, parent, TextMessageType::Regular,
                                                               TextMarkupType::TextPlain, QStringLiteral("text"),
                                                               QByteArray());
         },
         nullptr,
         [&](const Headers &h, const Request &) {
             return post(api + QStringLiteral("/messages/%1/comments").arg(parent), content, h);
         },
         {true, false, false}},
        {"a read mark",
         [&] {
             return std::make_unique<SetTextMessagesReadTimestampsRequest>(6, QList<qint64>{parent}, QList<qint64>());
         },
         nullptr,
         [&](const Headers &h, const Request &) {
             return post(api + QStringLiteral("/messages/%1/read").arg(parent), QJsonObject(), h);
         },
         {true, false, false}},
        {"the download of an attachment",
         [&] { return std::make_unique<AttachmentsRequest>(7, FlatSet<qint64>{newAttachmentOfBob()}); },
         nullptr,
         [&](const Headers &h, const Request &twin) {
             return get(api
                            + QStringLiteral("/attachments/%1/a.txt")
                                  .arg(static_cast<const AttachmentsRequest &>(twin).attachmentIds().values().first()),
                        h);
         },
         {true, false, false}},
        {"the deletion of an attachment of bob's",
         [&] { return std::make_unique<DeleteAttachmentRequest>(8, newAttachmentOfBob()); },
         nullptr,
         deletion<DeleteAttachmentRequest>(QStringLiteral("/attachments/%1"), &DeleteAttachmentRequest::attachmentId),
         {true, false, true}},
        {"the room's permissions",
         [&] { return std::make_unique<RoomsByRoomIdsRequest>(9, FlatSet<qint64>{m_room}); },
         [&](const Response &response) {
             return static_cast<const RoomsByRoomIdsResponse &>(response).rooms().roomIds().contains(m_room);
         },
         [&](const Headers &h, const Request &) {
             return get(api + QStringLiteral("/room-permissions/%1").arg(m_room), h);
         },
         {true, false, false}},
    };
    struct Requester {
        const char *name;
        qint64 userId;
    };
    const Requester requesters[] = {{"member", m_bob}, {"outsider", m_carol}, {"administrator", m_admin}};
    for (const Row &row : rows) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(row.name) + ", " + requesters[i].name);
            const qint64 userId = requesters[i].userId;
            const std::unique_ptr<Request> framedTwin = row.twin();
            const Trace overFramed = framed(userId, *framedTwin, row.isSeen);
            const std::unique_ptr<Request> webTwin = row.twin();
            const Trace overWeb =
                web(userId, webTwin->type(), [&](const Headers &h) { return row.route(h, *webTwin); });

            EXPECT_EQ(overFramed.isGranted, row.granted[i]) << qPrintable(overFramed.refusal);
            EXPECT_EQ(overWeb.isGranted, row.granted[i]) << "web status " << overWeb.webStatus;
            if (overWeb.webStatus == 403)
                EXPECT_EQ(overWeb.refusal, overFramed.refusal);
            // Whatever an outsider asks about is, to him, missing: 404, in the words of every missing id.
            if (userId == m_carol) {
                EXPECT_EQ(overWeb.webStatus, 404);
                EXPECT_EQ(overWeb.webText, http_request_processor_impl::JsonResponse::notFound().errorText());
            }
            // One denial line for a refusal of the row's rule, the same on both transports.
            EXPECT_LE(overFramed.denialLines.size(), 1);
            EXPECT_EQ(overWeb.denialLines, overFramed.denialLines);
            EXPECT_EQ(overFramed.counted, 1);
            EXPECT_EQ(overWeb.counted, 1);
        }
    }
}

} // namespace
