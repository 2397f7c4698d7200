// The text message messages: creating, changing and deleting text messages, the events that carry them to the
// members of a room, and the requests that change one property at a time.
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "delete_text_message_request.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "set_issue_assignees_request.h"
#include "set_issue_status_request.h"
#include "set_issue_type_request.h"
#include "set_meeting_date_time_duration_request.h"
#include "set_text_message_priority_request.h"
#include "set_text_message_type_request.h"
#include "set_text_message_user_reaction_request.h"
#include "text_message_changed_event.h"
#include "text_message_created_event.h"
#include "text_message_deleted_event.h"
#include "text_message_serializer.h"
#include "text_message_wire.h"
#include "update_text_message_request.h"
#include "update_text_message_response.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

// A chat text that must never reach a log: its words are looked for in the debug texts.
const QString kChatText = QStringLiteral("secret plans \u00fcber \U0001F600");

// Built once: a reaction takes the time it was set.
const TextMessageProperties &fullProperties()
{
    static const TextMessageProperties properties = [] {
        TextMessageProperties properties;
        properties.setPriority(TextMessagePriority::High);
        properties.setLastEditedUtcMillis(1700000000555);
        properties.textMessageReadTimestamps().insert(5, 1700000000100);
        properties.textMessageReadTimestamps().insert(9, 1700000000200);
        properties.setIssueType(IssueType::Bug);
        properties.setIssueStatus(IssueStatus::Declined);
        properties.setIssueAssignees(FlatSet<qint64>{9, 3});
        properties.setDateTimeDuration(DateTimeDuration(1700000000000, 3600000));
        properties.setRepliedToTextMessageId(41);
        properties.userReactions().setUserReaction(5, QStringLiteral("\U0001F44D"));
        properties.userReactions().setUserReaction(7, QStringLiteral("\U0001F44D"));
        properties.userReactions().setUserReaction(9, QStringLiteral("ok"));
        return properties;
    }();
    return properties;
}

TextMessage issueMessage()
{
    return TextMessage(42, 7, 3, 0, TextMessageType::Issue, TextMarkupType::TextMarkdown, kChatText, fullProperties(),
                       1700000000000, 1700000000999);
}

// A discussion message at the edges: extreme ids and times, an empty text, the default properties.
TextMessage extremeMessage()
{
    return TextMessage(kMaxId, kMinId, kMaxId, kMaxId, TextMessageType::Meeting, TextMarkupType::TextLatex, QString(),
                       TextMessageProperties(), kMinId, kMaxId);
}


TEST(TextMessageMessagesTest, RoundTrip)
{
    const ResponseError notFound(QStringLiteral("TextMessage not found by textMessageId=42"));
    const QByteArray properties = fullProperties().toByteArray();
    for (const quint32 requestId : {0u, 1u, kMaxRequestId}) {
        for (const qint64 id : {qint64(0), kMinId, kMaxId}) {
            expectRoundTrips(CreateTextMessageRequest(requestId, id, 0, TextMessageType::Regular,
                                                      TextMarkupType::TextPlain, QString(), QByteArray()),
                             CreateTextMessageRequest(requestId, 3, id, TextMessageType::Meeting,
                                                      TextMarkupType::TextLatex, kChatText, properties),
                             CreateTextMessageResponse(requestId, id), CreateTextMessageResponse(requestId, notFound),
                             DeleteTextMessageRequest(requestId, id),
                             UpdateTextMessageRequest(requestId, id, TextMessageType::Issue, TextMarkupType::TextHtml,
                                                      kChatText, properties),
                             UpdateTextMessageRequest(requestId, id, TextMessageType::Regular, TextMarkupType::TextCode,
                                                      QString(), QByteArray("\x00\x01", 2)),
                             UpdateTextMessageResponse(requestId, id), UpdateTextMessageResponse(requestId, notFound),
                             SetTextMessageTypeRequest(requestId, id, TextMessageType::Meeting),
                             SetTextMessagePriorityRequest(requestId, id, TextMessagePriority::Blocker),
                             SetTextMessagePriorityRequest(requestId, id, TextMessagePriority::Trivial),
                             SetTextMessageUserReactionRequest(requestId, id, QString()),
                             SetTextMessageUserReactionRequest(requestId, id, QStringLiteral("\U0001F44D")),
                             SetIssueAssigneesRequest(requestId, id, FlatSet<qint64>()),
                             SetIssueAssigneesRequest(requestId, id, FlatSet<qint64>{kMaxId, 3, kMinId}),
                             SetIssueTypeRequest(requestId, id, IssueType::MergeRequest),
                             SetIssueStatusRequest(requestId, id, IssueStatus::Declined),
                             SetMeetingDateTimeDurationRequest(requestId, id, DateTimeDuration(0, 0)),
                             SetMeetingDateTimeDurationRequest(requestId, id, DateTimeDuration(kMinId, kMaxId)));
            expectRoundTrip(TextMessageDeletedEvent(id));
        }
        for (const ResponseError &error : {ResponseError(), notFound}) {
            expectRoundTrips(
                DeleteTextMessageResponse(requestId, error), SetTextMessageTypeResponse(requestId, error),
                SetTextMessagePriorityResponse(requestId, error), SetTextMessageUserReactionResponse(requestId, error),
                SetIssueAssigneesResponse(requestId, error), SetIssueTypeResponse(requestId, error),
                SetIssueStatusResponse(requestId, error), SetMeetingDateTimeDurationResponse(requestId, error));
        }
    }
    for (const TextMessage &message : {issueMessage(), extremeMessage(), TextMessage()})
        expectRoundTrips(TextMessageCreatedEvent(message), TextMessageChangedEvent(message));
    // Every number of the enumerations travels.
    for (const auto type : {TextMessageType::Regular, TextMessageType::Issue, TextMessageType::Meeting})
        expectRoundTrip(SetTextMessageTypeRequest(1, 2, type));
    for (int priority = 0; priority <= 5; ++priority)
        expectRoundTrip(SetTextMessagePriorityRequest(1, 2, TextMessagePriority::fromInt(priority)));
    for (int markup = 1; markup <= 5; ++markup)
        expectRoundTrip(CreateTextMessageRequest(1, 2, 0, TextMessageType::Regular, TextMarkupType::fromInt(markup),
                                                 kChatText, QByteArray()));
    for (const IssueType &issueType : IssueType::allValues())
        expectRoundTrip(SetIssueTypeRequest(1, 2, issueType));
    for (const IssueStatus &issueStatus : IssueStatus::allValues())
        expectRoundTrip(SetIssueStatusRequest(1, 2, issueStatus));
}

// The wire order and widths: Int16 type, Int8 markup, the properties unopened.
TEST(TextMessageMessagesTest, WireForms)
{
    const QByteArray properties("not a record");
    EXPECT_EQ(CreateTextMessageRequest(kMaxRequestId, 3, 42, TextMessageType::Issue, TextMarkupType::TextMarkdown,
                                       kChatText, properties)
                  .toArgs()
                  .toByteArray(),
              makeArgs(I32{-1}, I64{3}, I64{42}, I16{256}, I8{3}, kChatText, properties).toByteArray());
    EXPECT_EQ(UpdateTextMessageRequest(5, 42, TextMessageType::Meeting, TextMarkupType::TextCode, kChatText, properties)
                  .toArgs()
                  .toByteArray(),
              makeArgs(I32{5}, I64{42}, I16{512}, I8{4}, kChatText, properties).toByteArray());
    EXPECT_EQ(DeleteTextMessageRequest(kMaxRequestId, 42).toArgs().toByteArray(),
              QByteArray::fromHex("06ffffffff082a00000000000000"));
    EXPECT_EQ(TextMessageDeletedEvent(42).toArgs().toByteArray(), QByteArray::fromHex("082a00000000000000"));
    EXPECT_EQ(SetTextMessagePriorityRequest(5, 42, TextMessagePriority::Low).toArgs().toByteArray(),
              makeArgs(I32{5}, I64{42}, I8{4}).toByteArray());
    EXPECT_EQ(SetIssueStatusRequest(5, 42, IssueStatus::Declined).toArgs().toByteArray(),
              makeArgs(I32{5}, I64{42}, I8{7}).toByteArray());

    // A request with an empty properties array is accepted and keeps it empty; any bytes are carried as they are.
    const auto created = expectDecoded<CreateTextMessageRequest>(
        makeArgs(I32{1}, I64{3}, I64{0}, I16{0}, I8{1}, "", QByteArray(), "surplus"));
    EXPECT_TRUE(created.properties().isEmpty());
    EXPECT_EQ(created.textMarkupType(), TextMarkupType(TextMarkupType::TextPlain));
    EXPECT_EQ(
        expectDecoded<UpdateTextMessageRequest>(makeArgs(I32{1}, I64{3}, I16{0}, I8{1}, "", properties)).properties(),
        properties);
}

TEST(TextMessageMessagesTest, MalformedListsAreRefused)
{
    const QByteArray none;
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}, I64{3}, I64{0}, I16{0}, I8{1}, "text"),
                                makeArgs(I32{1}, I64{3}, I64{0}, I8{0}, I8{1}, "text", none),
                                makeArgs(I32{1}, I64{3}, I64{0}, I16{0}, I16{1}, "text", none),
                                makeArgs(I64{1}, I64{3}, I64{0}, I16{0}, I8{1}, "text", none)})
        expectRefused<CreateTextMessageRequest>(args);
    for (const ArgList &args :
         {makeArgs(), makeArgs(I32{1}, I64{3}, I16{0}, I8{1}, "text"),
          makeArgs(I32{1}, I32{3}, I16{0}, I8{1}, "text", none), makeArgs(I32{1}, I64{3}, I16{0}, I8{1}, none, none)})
        expectRefused<UpdateTextMessageRequest>(args);
    for (const ArgList &args :
         {makeArgs(), makeArgs(I32{1}, none), makeArgs(I32{1}, none, I32{5}), makeArgs(I32{1}, I64{5}, none)}) {
        expectRefused<CreateTextMessageResponse>(args);
        expectRefused<UpdateTextMessageResponse>(args);
    }
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, I32{5}), makeArgs(I64{1}, I64{5})})
        expectRefused<DeleteTextMessageRequest>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{5}), makeArgs("5")})
        expectRefused<TextMessageDeletedEvent>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I64{1}), makeArgs("text")}) {
        expectRefused<TextMessageCreatedEvent>(args);
        expectRefused<TextMessageChangedEvent>(args);
    }
    for (const ArgList &args :
         {makeArgs(), makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, I8{0}), makeArgs(I32{1}, I32{2}, I16{0})})
        expectRefused<SetTextMessageTypeRequest>(args);
    for (const ArgList &args : {makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, I16{3})})
        expectRefused<SetTextMessagePriorityRequest>(args);
    for (const ArgList &args :
         {makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, QList<qint16>{3}), makeArgs(I32{1}, I64{2}, none)})
        expectRefused<SetIssueAssigneesRequest>(args);
    for (const ArgList &args : {makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, I32{1})}) {
        expectRefused<SetIssueTypeRequest>(args);
        expectRefused<SetIssueStatusRequest>(args);
    }
    for (const ArgList &args :
         {makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, "x"), makeArgs(I32{1}, I64{2}, none)})
        expectRefused<SetMeetingDateTimeDurationRequest>(args);
    const auto responses = {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, I64{2}), makeArgs(I64{1}, none)};
    for (const ArgList &args : responses) {
        expectRefused<DeleteTextMessageResponse>(args);
        expectRefused<SetTextMessageTypeResponse>(args);
        expectRefused<SetTextMessagePriorityResponse>(args);
        expectRefused<SetTextMessageUserReactionResponse>(args);
        expectRefused<SetIssueAssigneesResponse>(args);
        expectRefused<SetIssueTypeResponse>(args);
        expectRefused<SetIssueStatusResponse>(args);
        expectRefused<SetMeetingDateTimeDurationResponse>(args);
    }
}

// A number outside its enumeration's table refuses the request with the failure record alone: it is never taken
// as the table's catch-all value.
TEST(TextMessageMessagesTest, EnumerationNumbersOutsideTheirTablesAreRefused)
{
    const QByteArray none;
    expectRefused<CreateTextMessageRequest>(makeArgs(I32{1}, I64{3}, I64{0}, I16{7}, I8{1}, "text", none));
    expectRefused<CreateTextMessageRequest>(makeArgs(I32{1}, I64{3}, I64{0}, I16{0}, I8{0}, "text", none));
    expectRefused<UpdateTextMessageRequest>(makeArgs(I32{1}, I64{3}, I16{1}, I8{1}, "text", none));
    expectRefused<UpdateTextMessageRequest>(makeArgs(I32{1}, I64{3}, I16{0}, I8{6}, "text", none));
    expectRefused<SetTextMessageTypeRequest>(makeArgs(I32{1}, I64{2}, I16{1}));
    expectRefused<SetTextMessagePriorityRequest>(makeArgs(I32{1}, I64{2}, I8{9}));
    expectRefused<SetTextMessagePriorityRequest>(makeArgs(I32{1}, I64{2}, I8{-1}));
    expectRefused<SetIssueTypeRequest>(makeArgs(I32{1}, I64{2}, I8{0}));
    expectRefused<SetIssueTypeRequest>(makeArgs(I32{1}, I64{2}, I8{8}));
    expectRefused<SetIssueStatusRequest>(makeArgs(I32{1}, I64{2}, I8{6}));
    expectRefused<SetIssueStatusRequest>(makeArgs(I32{1}, I64{2}, I8{0}));
}

// The one class of the group whose failure record is the reader's own text, without the list.
TEST(TextMessageMessagesTest, ReactionRequestLogsTheReadersErrorText)
{
    expectRefused<SetTextMessageUserReactionRequest>(makeArgs(I32{1}, I64{2}),
                                                     QStringLiteral("Cannot read QString by index 2"));
    expectRefused<SetTextMessageUserReactionRequest>(makeArgs(I32{1}, I32{2}, "x"),
                                                     QStringLiteral("Cannot read qint64 by index 1"));
    expectRefused<SetTextMessageUserReactionRequest>(makeArgs(), QStringLiteral("Cannot read qint32 by index 0"));
    LogCapture log;
    EXPECT_TRUE(SetTextMessageUserReactionRequest::fromArgs(makeArgs(I32{1}, I64{2})).isNull());
    EXPECT_FALSE(log.contains(QStringLiteral("Wrong args:"))) << log.text().toStdString();

    const auto removal = expectDecoded<SetTextMessageUserReactionRequest>(makeArgs(I32{1}, I64{2}, ""));
    EXPECT_TRUE(removal.reactionUnicodeText().isEmpty());
    EXPECT_EQ(removal.textMessageId(), 2);
}

TEST(TextMessageMessagesTest, MessageEvents)
{
    const QByteArray record = TextMessageSerializer::toByteArray(issueMessage());
    for (const ArgList &args :
         {TextMessageCreatedEvent(issueMessage()).toArgs(), TextMessageChangedEvent(issueMessage()).toArgs()}) {
        // The message, then an empty element.
        EXPECT_EQ(args.toByteArray(), makeArgs(record, QByteArray()).toByteArray());
    }
    LogCapture log;
    // The second element is never read: absent, or of any type, the event is the same.
    for (const ArgList &args : {makeArgs(record), makeArgs(record, I32{5})}) {
        EXPECT_EQ(expectDecoded<TextMessageCreatedEvent>(args).textMessage(), issueMessage());
        EXPECT_EQ(expectDecoded<TextMessageChangedEvent>(args).textMessage(), issueMessage());
    }
    // Empty bytes are the null message inside an event that is not null.
    EXPECT_TRUE(expectDecoded<TextMessageChangedEvent>(makeArgs(QByteArray(), QByteArray())).textMessage().isNull());
    EXPECT_TRUE(expectDecoded<TextMessageCreatedEvent>(makeArgs(QByteArray())).textMessage().isNull());
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();

    // Bytes that are no text message: the serializer's line, then the failure record.
    for (const QByteArray &bytes :
         {QByteArray("no list"), makeArgs(I64{1}).toByteArray(), record.left(record.size() - 9)}) {
        expectRefusedBySerializer<TextMessageCreatedEvent>(makeArgs(bytes, QByteArray()));
        expectRefusedBySerializer<TextMessageChangedEvent>(makeArgs(bytes, QByteArray()));
    }
}

TEST(TextMessageMessagesTest, IssueAssigneesAreASortedSet)
{
    const auto request = expectDecoded<SetIssueAssigneesRequest>(makeArgs(I32{1}, I64{2}, QList<qint64>{5, 3, 5}));
    EXPECT_EQ(request.issueAssigneesUserIds().values(), QList<qint64>({3, 5}));
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{2}, QList<qint64>{3, 5}).toByteArray());
    EXPECT_TRUE(expectDecoded<SetIssueAssigneesRequest>(makeArgs(I32{1}, I64{2}, QList<qint64>()))
                    .issueAssigneesUserIds()
                    .isEmpty());
}

TEST(TextMessageMessagesTest, MeetingTimeIsExactlySixteenBytes)
{
    QByteArray bytes(16, Qt::Uninitialized);
    qToLittleEndian<qint64>(1700000000000, bytes.data());
    qToLittleEndian<qint64>(-5, bytes.data() + 8);
    const auto request = expectDecoded<SetMeetingDateTimeDurationRequest>(makeArgs(I32{1}, I64{2}, bytes));
    EXPECT_EQ(request.meetingDateTimeDuration(), DateTimeDuration(1700000000000, -5));
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{2}, bytes).toByteArray());

    // No time at all: the failure record alone. Another length: the record's own line first.
    expectRefused<SetMeetingDateTimeDurationRequest>(makeArgs(I32{1}, I64{2}, QByteArray()));
    for (const QByteArray &wrong : {bytes.left(15), bytes + '\0'}) {
        expectRefused<SetMeetingDateTimeDurationRequest>(makeArgs(I32{1}, I64{2}, wrong), QStringLiteral("Wrong args:"),
                                                         2);
        LogCapture log;
        SetMeetingDateTimeDurationRequest::fromArgs(makeArgs(I32{1}, I64{2}, wrong));
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Wrong serializedForm.length()")))
            << log.text().toStdString();
    }
}

template <typename Expected>
void expectErrorResponse(const Request &request, const Expected &expected)
{
    SCOPED_TRACE(request.toString().toStdString());
    const auto response = Response::createErrorResponse(request, expected.error());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), expected.type());
    EXPECT_EQ(response->toArgs().toByteArray(), expected.toArgs().toByteArray());
}

TEST(TextMessageMessagesTest, ErrorResponses)
{
    const ResponseError denied(QStringLiteral("Permission denied."));
    // The error forms with an id carry -1, on the wire and after reading.
    for (const ArgList &args :
         {CreateTextMessageResponse(9, denied).toArgs(), UpdateTextMessageResponse(9, denied).toArgs()})
        EXPECT_EQ(args.toByteArray(), makeArgs(I32{9}, denied.toByteArray(), I64{-1}).toByteArray());
    const auto created = expectDecoded<CreateTextMessageResponse>(CreateTextMessageResponse(9, denied).toArgs());
    EXPECT_EQ(created.createdTextMessageId(), -1);
    EXPECT_EQ(created.error(), denied);
    EXPECT_EQ(created.error().errorCode(), 1);
    EXPECT_EQ(
        expectDecoded<UpdateTextMessageResponse>(UpdateTextMessageResponse(9, denied).toArgs()).updatedTextMessageId(),
        -1);
    EXPECT_EQ(CreateTextMessageResponse().createdTextMessageId(), -1);
    EXPECT_EQ(UpdateTextMessageResponse().updatedTextMessageId(), -1);
    // The success forms carry the empty error.
    EXPECT_EQ(CreateTextMessageResponse(9, 77).toArgs().toByteArray(),
              makeArgs(I32{9}, QByteArray(), I64{77}).toByteArray());

    const QByteArray none;
    expectErrorResponse(
        CreateTextMessageRequest(11, 3, 0, TextMessageType::Regular, TextMarkupType::TextPlain, kChatText, none),
        CreateTextMessageResponse(11, denied));
    expectErrorResponse(
        UpdateTextMessageRequest(11, 3, TextMessageType::Regular, TextMarkupType::TextPlain, kChatText, none),
        UpdateTextMessageResponse(11, denied));
    expectErrorResponse(DeleteTextMessageRequest(11, 3), DeleteTextMessageResponse(11, denied));
    expectErrorResponse(SetTextMessageTypeRequest(11, 3, TextMessageType::Issue),
                        SetTextMessageTypeResponse(11, denied));
    expectErrorResponse(SetTextMessagePriorityRequest(11, 3, TextMessagePriority::Low),
                        SetTextMessagePriorityResponse(11, denied));
    expectErrorResponse(SetTextMessageUserReactionRequest(11, 3, QStringLiteral("ok")),
                        SetTextMessageUserReactionResponse(11, denied));
    expectErrorResponse(SetIssueAssigneesRequest(11, 3, {1}), SetIssueAssigneesResponse(11, denied));
    expectErrorResponse(SetIssueTypeRequest(11, 3, IssueType::Bug), SetIssueTypeResponse(11, denied));
    expectErrorResponse(SetIssueStatusRequest(11, 3, IssueStatus::Done), SetIssueStatusResponse(11, denied));
    expectErrorResponse(SetMeetingDateTimeDurationRequest(11, 3, DateTimeDuration(1, 2)),
                        SetMeetingDateTimeDurationResponse(11, denied));
}

TEST(TextMessageMessagesTest, DebugTexts)
{
    const QString ok = QStringLiteral("m_error=ResponseError[m_errorCode=0, m_errorText=]");
    // The chat text prints by its length only (QString counts UTF-16 units: the emoji takes two).
    EXPECT_EQ(CreateTextMessageRequest(kMaxRequestId, 3, 0, TextMessageType::Issue, TextMarkupType::TextMarkdown,
                                       kChatText, QByteArray(5, 'p'))
                  .toString(),
              QStringLiteral("CreateTextMessageRequest[requestId()=4294967295, m_roomId=3, m_parentTextMessageId=0, "
                             "m_textMessageType.name()=Issue, m_textMarkupType.name()=TextMarkdown, "
                             "m_text.length()=20, m_properties.length()=5]"));
    EXPECT_EQ(UpdateTextMessageRequest(5, 42, TextMessageType::Meeting, TextMarkupType::TextHtml, kChatText,
                                       QByteArray(3, 'p'))
                  .toString(),
              QStringLiteral("UpdateTextMessageRequest[requestId()=5, m_textMessageId=42, "
                             "m_textMessageType.name()=Meeting, m_textMarkupType.name()=TextHtml, "
                             "m_text.length()=20, m_properties.size()=3]"));
    const QString messageText =
        QStringLiteral(
            "TextMessage[m_textMessageId=42, m_userId=7, m_roomId=3, m_parentTextMessageId=0, "
            "m_textMessageType.name()=Issue, m_textMarkupType.name()=TextMarkdown, m_text.length()=20, m_properties=")
        + fullProperties().toString()
        + QStringLiteral(", m_createdUtcMillis=1700000000000, "
                         "m_lastModifiedUtcMillis=1700000000999]");
    EXPECT_EQ(issueMessage().toString(), messageText);
    EXPECT_EQ(TextMessageCreatedEvent(issueMessage()).toString(),
              QStringLiteral("TextMessageCreatedEvent[m_textMessage=") + messageText + QLatin1Char(']'));
    EXPECT_EQ(TextMessageChangedEvent(issueMessage()).toString(),
              QStringLiteral("TextMessageChangedEvent[m_textMessage=") + messageText + QLatin1Char(']'));
    EXPECT_EQ(TextMessageChangedEvent(TextMessage()).toString(),
              QStringLiteral("TextMessageChangedEvent[m_textMessage=TextMessage[Null]]"));
    for (const QString &text :
         {CreateTextMessageRequest(1, 3, 0, TextMessageType::Regular, TextMarkupType::TextPlain, kChatText, {})
              .toString(),
          UpdateTextMessageRequest(1, 3, TextMessageType::Regular, TextMarkupType::TextPlain, kChatText, {}).toString(),
          TextMessageCreatedEvent(issueMessage()).toString(), TextMessageChangedEvent(issueMessage()).toString()})
        EXPECT_FALSE(text.contains(QStringLiteral("plans"))) << text.toStdString();

    EXPECT_EQ(CreateTextMessageResponse(9, 77).toString(),
              QStringLiteral("CreateTextMessageResponse[m_requestId=9, ") + ok
                  + QStringLiteral(", m_createdTextMessageId=77]"));
    EXPECT_EQ(UpdateTextMessageResponse().toString(),
              QStringLiteral("UpdateTextMessageResponse[Null, m_updatedTextMessageId=-1]"));
    EXPECT_EQ(DeleteTextMessageRequest(9, 42).toString(),
              QStringLiteral("DeleteTextMessageRequest[m_textMessageId=42]"));
    EXPECT_EQ(DeleteTextMessageResponse(9, ResponseError()).toString(),
              QStringLiteral("DeleteTextMessageResponse[m_requestId=9, ") + ok + QLatin1Char(']'));
    EXPECT_EQ(TextMessageDeletedEvent(-3).toString(), QStringLiteral("TextMessageDeletedEvent[m_textMessageId=-3]"));
    EXPECT_EQ(SetTextMessageUserReactionRequest(9, 42, QStringLiteral("\U0001F44D")).toString(),
              QStringLiteral("SetTextMessageUserReactionRequest[m_requestId=9, m_textMessageId=42, "
                             "m_reactionUnicodeText=\U0001F44D]"));
    EXPECT_EQ(SetIssueAssigneesRequest(9, 42, {5, 3}).toString(),
              QStringLiteral("SetIssueAssigneesRequest[requestId()=9, m_textMessageId=42, "
                             "m_issueAssigneesUserIds={3,5}]"));
    EXPECT_EQ(SetTextMessagePriorityRequest(9, 42, TextMessagePriority::Critical).toString(),
              QStringLiteral("SetTextMessagePriorityRequest[requestId()=9, m_textMessageId=42, "
                             "m_textMessagePriority.name()=Critical]"));

    // Null objects: the classes that print a null flag print "[Null]"; the six others print their pairs.
    for (const QString &text : {CreateTextMessageRequest().toString(), UpdateTextMessageRequest().toString(),
                                DeleteTextMessageRequest().toString(), SetIssueAssigneesRequest().toString(),
                                TextMessageCreatedEvent().toString(), TextMessageChangedEvent().toString(),
                                TextMessageDeletedEvent().toString(), DeleteTextMessageResponse().toString(),
                                SetIssueTypeResponse().toString()})
        EXPECT_TRUE(text.endsWith(QStringLiteral("[Null]"))) << text.toStdString();
    EXPECT_EQ(CreateTextMessageResponse().toString(),
              QStringLiteral("CreateTextMessageResponse[Null, m_createdTextMessageId=-1]"));
    EXPECT_EQ(SetTextMessageTypeRequest().toString(),
              QStringLiteral("SetTextMessageTypeRequest[requestId()=0, m_textMessageId=-1, "
                             "m_textMessageType.name()=Regular]"));
    EXPECT_EQ(SetTextMessagePriorityRequest().toString(),
              QStringLiteral("SetTextMessagePriorityRequest[requestId()=0, m_textMessageId=-1, "
                             "m_textMessagePriority.name()=Normal]"));
    EXPECT_EQ(SetTextMessageUserReactionRequest().toString(),
              QStringLiteral("SetTextMessageUserReactionRequest[m_requestId=0, m_textMessageId=-1, "
                             "m_reactionUnicodeText=]"));
    EXPECT_EQ(SetIssueTypeRequest().toString(),
              QStringLiteral("SetIssueTypeRequest[requestId()=0, m_textMessageId=-1, m_issueType.name()=Task]"));
    EXPECT_EQ(SetIssueStatusRequest().toString(),
              QStringLiteral("SetIssueStatusRequest[requestId()=0, m_textMessageId=-1, m_issueStatus.name()=Backlog]"));
    EXPECT_EQ(SetMeetingDateTimeDurationRequest().toString(),
              QStringLiteral("SetMeetingDateTimeDurationRequest[requestId()=0, m_textMessageId=-1, "
                             "m_meetingDateTimeDuration.toDebugString()=DateTimeDuration[Null]]"));
    EXPECT_EQ(SetMeetingDateTimeDurationRequest(1, 2, DateTimeDuration(0, 60000)).toString(),
              QStringLiteral("SetMeetingDateTimeDurationRequest[requestId()=1, m_textMessageId=2, "
                             "m_meetingDateTimeDuration.toDebugString()=")
                  + DateTimeDuration(0, 60000).toDebugString() + QLatin1Char(']'));
}

} // namespace
