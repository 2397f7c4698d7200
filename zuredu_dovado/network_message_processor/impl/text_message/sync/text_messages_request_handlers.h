#pragma once

// The handlers that hand whole messages to a client: by id, the newest of a room, and one page of a room's
// top-level messages or of one discussion. Everything a page holds (messages, attachments, comment counts) is read
// within the start, where the answer takes its place in the connection's output; a page's cut to its frame counts
// megabytes of text, which is done on the thread pool, and the page fills its place when that is done, its request
// counting among its connection's messages in flight until then.

#include "request_handler.h"
#include "text_message/sync/text_message_page_budget.h"

#include <QMap>

#include "latest_text_messages_in_room_request.h"
#include "text_messages_in_room_request.h"
#include "text_messages_request.h"

namespace network_message_processor_impl {

// The messages among the ids that lie in the requester's rooms; the others are left out without a word.
class TextMessagesRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::TextMessagesRequest;

    explicit TextMessagesRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

    // The part of the request that is answered: of more than TextMessageHandlerUtil::MaxIdCount ids, the lowest so
    // many. The row's rule judges this part, so that a refusal looks up no more ids than an answer would.
    static RequestType answeredPart(const RequestType &request);

    void startAndDeleteLater() override;

private:
    RequestType m_request;
};

// The room's newest messages after an id, top-level and discussion alike, with their attachments; as many of the
// newest as fit one frame.
class LatestTextMessagesInRoomRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::LatestTextMessagesInRoomRequest;

    explicit LatestTextMessagesInRoomRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

    void startAndDeleteLater() override;

private:
    RequestType m_request;
};

// One page of one discussion level of a room, with the attachments and the size of each message's discussion; as
// many of the messages nearest to the boundary as fit one frame.
class TextMessagesInRoomRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::TextMessagesInRoomRequest;

    explicit TextMessagesInRoomRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

    void startAndDeleteLater() override;

private:
    void answer(const TextMessagePageBudget::Page &page, const QMap<qint64, qint32> &commentCounts);

    RequestType m_request;
};

} // namespace network_message_processor_impl
