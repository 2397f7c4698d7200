// End to end, against the real program: a user who walks the ids of messages, comments and attachments over the
// framed protocol to learn which exist in rooms he does not belong to. Wherever the answer is the server's own
// wording, an id of such a room is refused exactly as an id that does not exist, and no answer names the room.
#include "e2e_fixture.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_checksum_calculation_progress_broadcast.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "server_error_event.h"
#include "set_attachment_file_checksum_request.h"
#include "set_attachment_thumbnail_request.h"
#include "set_text_message_user_reaction_request.h"
#include "update_attachment_state_request.h"

#include <QRegularExpression>

#include <functional>
#include <iostream>

using namespace client_server_protocol;

namespace {

class E2eHostileUnseenIdsTest : public E2eTeamFixture
{
protected:
    // The error text of the answer to the request, or of the server error event that stands for an answer where
    // the request has no error form, with the id it asked about written as <id>; "no answer" when none came.
    static QString refusal(E2eClient &client, const Request &request, qint64 askedId)
    {
        const qsizetype errorsBefore = client.serverErrors().size();
        client.send(request);
        QString text = QStringLiteral("no answer");
        E2eClient::waitFor([&] {
            for (const auto &response : client.received<Response>()) {
                if (response->requestId() == request.requestId()) {
                    text = response->error().errorText();
                    return true;
                }
            }
            const QStringList errors = client.serverErrors();
            if (errors.size() > errorsBefore) {
                text = errors.last();
                return true;
            }
            return !client.isConnected();
        });
        text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(askedId)), QStringLiteral("<id>"));
        return text;
    }

    // What the sender hears back from a message that is answered only when it is refused: the server error
    // event's text with the id written as <id>, or "nothing" once a round trip shows that none came.
    static QString heardBack(E2eClient &client, const NetworkMessage &message, qint64 askedId)
    {
        const qsizetype errorsBefore = client.serverErrors().size();
        client.send(message);
        if (!client.roundTrip())
            return QStringLiteral("no round trip");
        const QStringList errors = client.serverErrors();
        if (errors.size() == errorsBefore)
            return QStringLiteral("nothing");
        QString text = errors.last();
        return text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(askedId)), QStringLiteral("<id>"));
    }

    static qint64 createTextMessage(E2eClient &author, qint64 roomId, qint64 parentId, const QString &text)
    {
        const auto created = author.call<CreateTextMessageResponse>(
            CreateTextMessageRequest(author.nextRequestId(), roomId, parentId, TextMessageType::Regular,
                                     TextMarkupType::TextPlain, text, QByteArray()));
        return created && created->error().errorCode() == 0 ? created->createdTextMessageId() : -1;
    }
};

TEST_F(E2eHostileUnseenIdsTest, IdsOfRoomsTheRequesterIsNotInAreRefusedAsMissingOnes)
{
    // A room of the administrator and alice, with a message, a comment on it and an attachment bob may not see;
    // and a room of bob's own, where he may write.
    const qint64 closedRoom = createPublicRoom(*m_admin, QStringLiteral("Behind closed doors"), {m_alice->userId()});
    const qint64 bobsRoom = createPublicRoom(*m_admin, QStringLiteral("Open floor"), {m_bob->userId()});
    ASSERT_GT(closedRoom, 0);
    ASSERT_GT(bobsRoom, 0);
    const qint64 topLevel = createTextMessage(*m_admin, closedRoom, 0, QStringLiteral("the plan"));
    ASSERT_GT(topLevel, 0);
    const qint64 comment = createTextMessage(*m_alice, closedRoom, topLevel, QStringLiteral("agreed"));
    ASSERT_GT(comment, 0);
    const auto attachment = m_admin->call<CreateAttachmentResponse>(
        CreateAttachmentRequest(m_admin->nextRequestId(), closedRoom, topLevel, QStringLiteral("plan.txt"), 10));
    ASSERT_TRUE(attachment && !attachment->attachment().isNull());
    const qint64 attachmentId = attachment->attachment().attachmentId();
    const qint64 missing = 900000000;

    E2eClient &bob = *m_bob;
    const auto commentUnder = [&](qint64 id) {
        return refusal(bob,
                       CreateTextMessageRequest(bob.nextRequestId(), bobsRoom, id, TextMessageType::Regular,
                                                TextMarkupType::TextPlain, QStringLiteral("me too"), QByteArray()),
                       id);
    };
    const struct {
        const char *label;
        qint64 hiddenId;
        std::function<QString(qint64 id)> ask;
    } doors[] = {
        {"a comment under a message of another room", topLevel, commentUnder},
        {"a comment under a comment of another room", comment, commentUnder},
        {"a reaction to a comment", comment,
         [&](qint64 id) {
             return refusal(bob, SetTextMessageUserReactionRequest(bob.nextRequestId(), id, QStringLiteral("+1")), id);
         }},
        {"an attachment's thumbnail", attachmentId,
         [&](qint64 id) {
             return refusal(bob, SetAttachmentThumbnailRequest(bob.nextRequestId(), id, QByteArray("png")), id);
         }},
        {"an attachment's checksum", attachmentId,
         [&](qint64 id) {
             return refusal(bob, SetAttachmentFileChecksumRequest(bob.nextRequestId(), id, QByteArray(20, 'c')), id);
         }},
        {"an attachment's upload state", attachmentId,
         [&](qint64 id) {
             return refusal(bob,
                            UpdateAttachmentStateRequest(bob.nextRequestId(), id,
                                                         AttachmentState::ChecksumCalculationOnClientSideInProgress),
                            id);
         }},
        {"an attachment's checksum progress", attachmentId,
         [&](qint64 id) { return heardBack(bob, AttachmentChecksumCalculationProgressBroadcast(id, 4096), id); }},
        {"a chunk of an attachment", attachmentId,
         [&](qint64 id) {
             return refusal(bob, AppendAttachmentChunkRequest(bob.nextRequestId(), id, 0, QByteArray("0123456789")),
                            id);
         }},
    };
    int alike = 0;
    for (const auto &door : doors) {
        SCOPED_TRACE(door.label);
        const QString hidden = door.ask(door.hiddenId);
        const QString absent = door.ask(missing);
        std::cout << "[ figures ] " << door.label << ": hidden \"" << hidden.toStdString() << "\" | missing \""
                  << absent.toStdString() << '"' << std::endl;
        EXPECT_FALSE(absent.isEmpty());
        EXPECT_EQ(hidden, absent);
        EXPECT_FALSE(hidden.contains(QStringLiteral("roomId"))) << hidden.toStdString();
        if (hidden == absent)
            ++alike;
    }
    std::cout << "[ figures ] " << alike << " of " << std::size(doors) << " framed doors answer alike" << std::endl;

    SCOPED_TRACE("alice, a member, still comments and reacts");
    EXPECT_GT(createTextMessage(*m_alice, closedRoom, topLevel, QStringLiteral("and again")), 0);
    EXPECT_EQ(refusal(*m_alice,
                      SetTextMessageUserReactionRequest(m_alice->nextRequestId(), comment, QStringLiteral("+1")),
                      comment),
              QString());
}

} // namespace
