#pragma once

// The handlers that change one property of a message: its type, priority, issue type, issue status, assignees,
// meeting time, or the requester's reaction. Each fetches the message, changes its copy, stamps it and stores it;
// a missing message, a refused change and a write the engine did not store are answered with an error.

#include "request_handler.h"

#include "response_error.h"
#include "set_issue_assignees_request.h"
#include "set_issue_status_request.h"
#include "set_issue_type_request.h"
#include "set_meeting_date_time_duration_request.h"
#include "set_text_message_priority_request.h"
#include "set_text_message_type_request.h"
#include "set_text_message_user_reaction_request.h"

class TextMessage;
class TextMessageProperties;

namespace network_message_processor_impl {

class TextMessagePropertySetterBase : public RequestHandler
{
protected:
    enum class Stamp {
        // The change is the requester's: modified now and read by the requester alone.
        ModifiedByRequester,
        // Modified now; the read marks stay (a reaction is no news to those who read the message).
        LastModifiedOnly,
    };

    // Changes the fetched copy of the message and its properties; a non-empty text refuses the change.
    virtual QString change(TextMessage *textMessage, TextMessageProperties *properties) = 0;
    virtual Stamp stamp() const { return Stamp::ModifiedByRequester; }

    // The whole change of the message; the error of the answer, the empty one on success.
    client_server_protocol::ResponseError changeTextMessage(qint64 textMessageId, const QString &requestName);
};

template <class Request, class ResponseClass>
class TextMessagePropertySetter : public TextMessagePropertySetterBase
{
public:
    using RequestType = Request;

    explicit TextMessagePropertySetter(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override
    {
        return new ResponseClass(m_request.requestId(),
                                 changeTextMessage(m_request.textMessageId(), m_request.type().name()));
    }

    RequestType m_request;
};

// Regular, Issue or Meeting. A new issue is assigned to the requester, a new meeting starts now and lasts half an
// hour, whatever the message held before.
class SetTextMessageTypeRequestHandler
    : public TextMessagePropertySetter<client_server_protocol::SetTextMessageTypeRequest,
                                       client_server_protocol::SetTextMessageTypeResponse>
{
public:
    using TextMessagePropertySetter::TextMessagePropertySetter;

protected:
    QString change(TextMessage *textMessage, TextMessageProperties *properties) override;
};

class SetTextMessagePriorityRequestHandler
    : public TextMessagePropertySetter<client_server_protocol::SetTextMessagePriorityRequest,
                                       client_server_protocol::SetTextMessagePriorityResponse>
{
public:
    using TextMessagePropertySetter::TextMessagePropertySetter;

protected:
    QString change(TextMessage *textMessage, TextMessageProperties *properties) override;
};

class SetIssueTypeRequestHandler
    : public TextMessagePropertySetter<client_server_protocol::SetIssueTypeRequest,
                                       client_server_protocol::SetIssueTypeResponse>
{
public:
    using TextMessagePropertySetter::TextMessagePropertySetter;

protected:
    QString change(TextMessage *textMessage, TextMessageProperties *properties) override;
};

class SetIssueStatusRequestHandler
    : public TextMessagePropertySetter<client_server_protocol::SetIssueStatusRequest,
                                       client_server_protocol::SetIssueStatusResponse>
{
public:
    using TextMessagePropertySetter::TextMessagePropertySetter;

protected:
    QString change(TextMessage *textMessage, TextMessageProperties *properties) override;
};

class SetIssueAssigneesRequestHandler
    : public TextMessagePropertySetter<client_server_protocol::SetIssueAssigneesRequest,
                                       client_server_protocol::SetIssueAssigneesResponse>
{
public:
    using TextMessagePropertySetter::TextMessagePropertySetter;

protected:
    QString change(TextMessage *textMessage, TextMessageProperties *properties) override;
};

class SetMeetingDateTimeDurationRequestHandler
    : public TextMessagePropertySetter<client_server_protocol::SetMeetingDateTimeDurationRequest,
                                       client_server_protocol::SetMeetingDateTimeDurationResponse>
{
public:
    using TextMessagePropertySetter::TextMessagePropertySetter;

protected:
    QString change(TextMessage *textMessage, TextMessageProperties *properties) override;
};

// The requester's reaction (its row: for those who may read the room's messages); an empty text takes it back.
class SetTextMessageUserReactionRequestHandler
    : public TextMessagePropertySetter<client_server_protocol::SetTextMessageUserReactionRequest,
                                       client_server_protocol::SetTextMessageUserReactionResponse>
{
public:
    using TextMessagePropertySetter::TextMessagePropertySetter;

protected:
    QString change(TextMessage *textMessage, TextMessageProperties *properties) override;
    Stamp stamp() const override { return Stamp::LastModifiedOnly; }
};

} // namespace network_message_processor_impl
