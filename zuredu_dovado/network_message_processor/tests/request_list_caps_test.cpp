// The cap on the lists of ids a request names, applied by its row before the rule: a request that changes something
// is refused whole past it, one that reads is answered for its first ids, and issue assignees sent in a message's
// properties are held to the same cap.
#include "room_members_fixture.h"

#include "request_registry.h"

#include "add_user_to_public_rooms_request.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "send_nudge_request.h"
#include "set_issue_assignees_request.h"
#include "set_remote_control_enabled_request.h"
#include "set_user_intercom_summary_request.h"
#include "start_call_request.h"
#include "text_message_properties.h"
#include "user_session.h"
#include "user_thumbnails_request.h"
#include "user_thumbnails_response.h"

#include <functional>
#include <memory>

using namespace client_server_protocol;
using network_message_processor_impl::MaxListLength;

namespace {

class RequestListCapsTest : public RoomMembersFixture
{
protected:
    // count made-up ids, ascending, none of them a user's or a room's.
    static FlatSet<qint64> madeUpIds(qsizetype count)
    {
        QList<qint64> ids;
        ids.reserve(count);
        for (qint64 id = 1000000; id < 1000000 + count; ++id)
            ids.append(id);
        return FlatSet<qint64>(ids);
    }

    // What ann's request comes to in the processor: the refusal's words, or empty when it goes on to its handler.
    QString refusalOf(const Request &request)
    {
        const LoggedInClient &ann = annClient();
        QString refusal;
        m_processor->process(request, Requester{m_ann, ann.session->userSessionId(), {}},
                             [&](const RequestDispatch &dispatched) {
                                 if (dispatched.outcome == RequestDispatch::Refused)
                                     refusal = dispatched.refusalText();
                                 else
                                     delete dispatched.handler;
                             });
        return refusal;
    }

    const LoggedInClient &annClient()
    {
        if (!m_annClient)
            m_annClient = std::make_unique<LoggedInClient>(loggedInClient(m_ann));
        return *m_annClient;
    }

    std::unique_ptr<LoggedInClient> m_annClient;
};

TEST_F(RequestListCapsTest, AChangeNamingMoreIdsThanTheCapIsRefusedWholeBeforeItsRule)
{
    const FlatSet<qint64> none;
    const qint64 room = m_room;
    const struct {
        const char *name;
        std::function<std::unique_ptr<Request>(const FlatSet<qint64> &ids)> make;
    } cases[] = {
        // The longest of the four lists counts, whichever it is.
        {"SetUserIntercomSummary",
         [&](const FlatSet<qint64> &ids) {
             return std::make_unique<SetUserIntercomSummaryRequest>(1, none, none, none, ids);
         }},
        {"StartCall", [&](const FlatSet<qint64> &ids) { return std::make_unique<StartCallRequest>(1, room, ids); }},
        {"SendNudge", [&](const FlatSet<qint64> &ids) { return std::make_unique<SendNudgeRequest>(1, room, ids); }},
        {"SetRemoteControlEnabled",
         [&](const FlatSet<qint64> &ids) { return std::make_unique<SetRemoteControlEnabledRequest>(1, room, ids); }},
        {"AddUserToPublicRooms",
         [&](const FlatSet<qint64> &ids) { return std::make_unique<AddUserToPublicRoomsRequest>(1, m_bob, ids); }},
        {"SetIssueAssignees",
         [&](const FlatSet<qint64> &ids) { return std::make_unique<SetIssueAssigneesRequest>(1, qint64(1), ids); }},
    };
    const QString refusal = QStringLiteral("10001 ids in one list; at most 10000 are taken");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(*c.make(madeUpIds(MaxListLength + 1))), refusal);
        // At the cap the request goes on as ever: to its rule, which may refuse it for its own reasons.
        EXPECT_FALSE(refusalOf(*c.make(madeUpIds(MaxListLength))).contains(QStringLiteral("ids in one list")));
    }
}

TEST_F(RequestListCapsTest, AReadNamingMoreIdsThanTheCapIsAnsweredForItsFirstIds)
{
    const LoggedInClient &ann = annClient();
    // Every id named gets an entry in the answer, thumbnail or not.
    QList<qint64> ids = madeUpIds(MaxListLength + 5).values();
    ids.prepend(m_bob);
    const auto answer = dispatchedAnswer<UserThumbnailsResponse>(m_ann, ann.session->userSessionId(),
                                                                 UserThumbnailsRequest(7, FlatSet<qint64>(ids)));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->error().errorCode(), 0);
    const QList<qint64> answered = answer->userThumbnails().keys();
    EXPECT_EQ(answered, ids.first(MaxListLength));
}

TEST_F(RequestListCapsTest, AMessageWithMoreAssigneesThanTheCapIsRefused)
{
    const LoggedInClient &ann = annClient();
    const auto created = [&](qsizetype assignees) {
        TextMessageProperties properties;
        properties.setIssueAssignees(madeUpIds(assignees));
        return dispatchedAnswer<CreateTextMessageResponse>(
            m_ann, ann.session->userSessionId(),
            CreateTextMessageRequest(3, m_room, 0, TextMessageType::Issue, TextMarkupType::TextPlain,
                                     QStringLiteral("an issue"), properties.toByteArray()));
    };
    const auto refused = created(MaxListLength + 1);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->error().errorText(), QStringLiteral("10001 ids in one list; at most 10000 are taken"));
    const auto stored = created(MaxListLength);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->error().errorCode(), 0) << stored->error().errorText().toStdString();
}

} // namespace
