/*
 * Turns the web API's calls on messages, comments and attachments into protocol requests. The
 * writing handlers take an id from the path, and a body where one is needed, and return null when
 * either cannot be read. The two listing handlers share a base that parses the paging items and
 * builds the page's JSON off the main thread. They must start watching the room's history
 * clearings before the page is read, so that messages cleared in between can be left out of the
 * answer.
 */
#include "handlers/text_message_json_request_handlers.h"

#include "json/json_forms.h"

#include "create_text_message_request.h"
#include "delete_attachment_request.h"
#include "delete_text_message_request.h"
#include "engine.h"
#include "http_query_items.h"
#include "http_request.h"
#include "number_util.h"
#include "set_text_messages_read_timestamps_request.h"
#include "text_messages_in_room_request.h"
#include "text_messages_in_room_response.h"
#include "zuredu_dovado.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

using client_server_protocol::CreateTextMessageRequest;
using client_server_protocol::DeleteAttachmentRequest;
using client_server_protocol::DeleteTextMessageRequest;
using client_server_protocol::Request;
using client_server_protocol::Response;
using client_server_protocol::SetTextMessagesReadTimestampsRequest;
using client_server_protocol::TextMessagesInRoomRequest;
using client_server_protocol::TextMessagesInRoomResponse;

namespace http_request_processor_impl {

namespace {

// Shared by posting a message and posting a comment, which differ in the parent id: 0 makes a
// top-level message. The type and markup are fixed here, so a client cannot choose them.
std::unique_ptr<Request> newPlainTextMessageRequest(qint64 roomId, qint64 parentTextMessageId, const QString &text)
{
    return std::make_unique<CreateTextMessageRequest>(0, roomId, parentTextMessageId, TextMessageType::Regular,
                                                      TextMarkupType::TextPlain, text, QByteArray());
}

} // namespace

// GetTextMessagesJsonRequestHandler has the same pattern; the HTTP method alone tells the two
// routes apart.
const WebApiRoute &PostTextMessageJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Post, QStringLiteral("^rooms/\\d+/messages$"));
    return route;
}

// The room id comes from the path and the text from the body; the first of them that cannot be
// read ends the attempt with null.
std::unique_ptr<Request> PostTextMessageJsonRequestHandler::createRequest()
{
    qint64 roomId = 0;
    QJsonObject body;
    QString content;
    if (!pathId(&roomId) || !jsonBody(&body) || !jsonString(body, QStringLiteral("content"), &content))
        return nullptr;
    return newPlainTextMessageRequest(roomId, 0, content);
}

// Without an HTTP request the defaults of Paging are returned: forward from 0 with a limit of 0.
TextMessagePageJsonRequestHandler::Paging TextMessagePageJsonRequestHandler::paging() const
{
    Paging paging;
    const HttpRequest *request = this->request();
    if (!request)
        return paging;
    const HttpQueryItems items = request->queryItems();
    // Keeps a missing item apart from a malformed one: without "cursor" the result is the absent
    // value, while cursor=abc gives 0.
    const auto int64Item = [&items](const QString &name, qint64 absent) {
        const HttpNameValuePair item = items.find(name);
        if (item.isNull)
            return absent;
        qint64 value = 0;
        return NumberUtil::parseInt64(item.value, &value, 10) ? value : 0;
    };
    // Here -1 stands for a missing cursor, so a client that sends cursor=-1 is treated as if it
    // had sent none.
    qint64 boundary = int64Item(QStringLiteral("cursor"), -1);
    paging.parentTextMessageId = int64Item(QStringLiteral("parent"), 0);
    qint64 limit = int64Item(QStringLiteral("limit"), -1);
    // Done before the narrowing to 32 bits below, which could wrap: 4294967297 would turn into a
    // limit of 1, but becomes 0 here.
    if (limit < std::numeric_limits<qint32>::min() || limit > std::numeric_limits<qint32>::max())
        limit = 0;
    const HttpNameValuePair direction = items.find(QStringLiteral("direction"));
    // Just the exact words "backward" and "back" page backwards; a missing item or any other text,
    // "Back" included, pages forwards.
    paging.isNext = direction.isNull
        || (direction.value != QLatin1String("backward") && direction.value != QLatin1String("back"));

    // Needs isNext, so it follows the direction. Without a cursor a forward page starts at 0 and a
    // backward one at the largest id, hence at the newest message. An explicit cursor=0 stays 0 in
    // both directions.
    if (boundary == -1)
        boundary = paging.isNext ? 0 : std::numeric_limits<qint64>::max();
    paging.boundaryTextMessageId = boundary;
    // A missing limit, or -1, means practically unlimited; limit=50 gives 50 and limit=abc gives
    // 0.
    paging.limit = limit == -1 ? std::numeric_limits<qint32>::max() : qint32(limit);
    return paging;
}

// Touches no handler state, which lets pooledJson run it on another thread. A response of another
// type gives an empty object.
QJsonObject TextMessagePageJsonRequestHandler::pageToJson(const Response &response, bool comments,
                                                          const RoomEngine::ClearedRanges &cleared)
{
    const auto isCleared = [&cleared](const TextMessage &textMessage) {
        // A comment is hidden along with its parent, whatever its own id. With the range 10 to 20
        // cleared, comment 35 under message 15 goes, while top-level message 35 stays. Both ends
        // of a range count as cleared.
        const qint64 key =
            textMessage.isDiscussionTextMessage() ? textMessage.parentTextMessageId() : textMessage.textMessageId();
        return std::any_of(cleared.cbegin(), cleared.cend(),
                           [key](const auto &range) { return range.first <= key && key <= range.second; });
    };
    const auto *page = dynamic_cast<const TextMessagesInRoomResponse *>(&response);
    if (!page)
        return {};
    const QList<Attachment> &attachments = page->attachments().attachments();
    QJsonArray messages;
    for (const TextMessage &textMessage : page->textMessages().textMessages()) {
        // The response may mix comments and top-level messages, so the kind that was not asked for
        // is dropped here.
        if (textMessage.isDiscussionTextMessage() != comments || isCleared(textMessage))
            continue;
        // The attachments of the whole page are passed; textMessageToJson picks those of the
        // message. A message without an entry in the count map has 0 comments.
        messages.append(textMessageToJson(textMessage, attachments,
                                          page->commentCountByMessageId().value(textMessage.textMessageId(), 0)));
    }
    QJsonObject json{
        {QStringLiteral("roomId"), page->roomId()},
        {QStringLiteral("messages"), messages},
    };
    // The key appears only in a comments page, even when its list of messages is empty.
    if (comments)
        json.insert(QStringLiteral("parentMessageId"), page->parentMessageId());
    return json;
}

JsonRequestHandler::PooledJson TextMessagePageJsonRequestHandler::pooledJson() const
{
    // The clearings committed so far, copied here on the main thread for the pool.
    RoomEngine::ClearedRanges cleared = m_clearedSinceRead ? *m_clearedSinceRead : RoomEngine::ClearedRanges();
    // listsComments is called now, and the closure holds just its result and the ranges, not the
    // handler. It can therefore run without touching this object.
    return [comments = listsComments(), cleared = std::move(cleared)](const Response &response) {
        return pageToJson(response, comments, cleared);
    };
}

// Counts the same shared list that pooledJson copies. If it has grown since that copy, JSON built
// from the copy lacks a clearing.
int TextMessagePageJsonRequestHandler::changesSinceRead() const
{
    return m_clearedSinceRead ? int(m_clearedSinceRead->size()) : 0;
}

// Keeps a shared list that the room engine goes on filling. Without a server the pointer stays
// null, which the methods above read as no clearings.
void TextMessagePageJsonRequestHandler::watchClearings(qint64 roomId)
{
    if (ZureduDovado *server = this->server())
        m_clearedSinceRead = server->engine()->roomEngine()->watchChatHistoryClearings(roomId);
}

const WebApiRoute &GetTextMessagesJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^rooms/\\d+/messages$"));
    return route;
}

std::unique_ptr<Request> GetTextMessagesJsonRequestHandler::createRequest()
{
    qint64 roomId = 0;
    if (!pathId(&roomId))
        return nullptr;
    const Paging paging = this->paging();
    // Must precede the reading of the page: a clearing committed between the read and a later
    // watch would go unnoticed, and its messages would be shown.
    watchClearings(roomId);
    return std::make_unique<TextMessagesInRoomRequest>(
        0, roomId, paging.parentTextMessageId, paging.boundaryTextMessageId, paging.limit,
        paging.isNext ? TextMessagesInRoomRequest::Next : TextMessagesInRoomRequest::Previous);
}

const WebApiRoute &GetCommentsJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^messages/\\d+/comments$"));
    return route;
}

// The parent comes from the path, so a "parent" query item, though parsed by paging, has no effect
// here.
std::unique_ptr<Request> GetCommentsJsonRequestHandler::createRequest()
{
    qint64 parentTextMessageId = 0;
    if (!pathId(&parentTextMessageId))
        return nullptr;
    const Paging paging = this->paging();
    // The path names no room, so it is looked up from the parent message; both the watch and the
    // request need it.
    const qint64 roomId = roomOfTextMessage(parentTextMessageId);
    watchClearings(roomId);
    return std::make_unique<TextMessagesInRoomRequest>(
        0, roomId, parentTextMessageId, paging.boundaryTextMessageId, paging.limit,
        paging.isNext ? TextMessagesInRoomRequest::Next : TextMessagesInRoomRequest::Previous);
}

const WebApiRoute &ReadTextMessageJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Post, QStringLiteral("^messages/\\d+/read$"));
    return route;
}

std::unique_ptr<Request> ReadTextMessageJsonRequestHandler::createRequest()
{
    qint64 textMessageId = 0;
    if (!pathId(&textMessageId))
        return nullptr;
    // Marks a single message, passed as a list of one id.
    return std::make_unique<SetTextMessagesReadTimestampsRequest>(0, QList<qint64>{textMessageId}, QList<qint64>());
}

const WebApiRoute &DeleteTextMessageJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Delete, QStringLiteral("^messages/\\d+$"));
    return route;
}

std::unique_ptr<Request> DeleteTextMessageJsonRequestHandler::createRequest()
{
    qint64 textMessageId = 0;
    if (!pathId(&textMessageId))
        return nullptr;
    return std::make_unique<DeleteTextMessageRequest>(0, textMessageId);
}

const WebApiRoute &PostCommentJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Post, QStringLiteral("^messages/\\d+/comments$"));
    return route;
}

// Reads the parent id from the path by position instead of through pathId, then the text from the
// body.
std::unique_ptr<Request> PostCommentJsonRequestHandler::createRequest()
{
    const HttpRequest *request = this->request();
    if (!request)
        return nullptr;
    qint64 parentTextMessageId = 0;
    const QStringList elements = route().subPath(request).split(QLatin1Char('/'));
    // The path messages/42/comments splits into three elements, of which the second is the id. The
    // size is tested first because at(1) needs two elements. Parsing can still fail, since the
    // route accepts more digits than 64 bits hold.
    if (elements.size() < 2 || !NumberUtil::parseInt64(elements.at(1), &parentTextMessageId, 10))
        return nullptr;
    QJsonObject body;
    QString content;
    if (!jsonBody(&body) || !jsonString(body, QStringLiteral("content"), &content))
        return nullptr;
    // A comment goes to its parent's room; the request's rule judges whether the caller may see the parent.
    return newPlainTextMessageRequest(roomOfTextMessage(parentTextMessageId), parentTextMessageId, content);
}

const WebApiRoute &DeleteAttachmentJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Delete, QStringLiteral("^attachments/\\d+$"));
    return route;
}

// The id is the attachment's own; the message it belongs to is not needed to delete it.
std::unique_ptr<Request> DeleteAttachmentJsonRequestHandler::createRequest()
{
    qint64 attachmentId = 0;
    if (!pathId(&attachmentId))
        return nullptr;
    return std::make_unique<DeleteAttachmentRequest>(0, attachmentId);
}

} // namespace http_request_processor_impl
