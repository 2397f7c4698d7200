#pragma once

#include "handlers/json_request_handler.h"

#include "room_engine.h"
#include "routes/web_api_route.h"

#include <QJsonArray>

namespace http_request_processor_impl {

// POST rooms/{id}/messages: a plain-text message with the body's "content".
class PostTextMessageJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
};

// A page of messages from the query items "cursor", "limit" and "direction" (and "parent" for a room's page). A
// page may hold megabytes of text, so its answer is built on the pool (pooledJson).
class TextMessagePageJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    // The page's JSON: its room, the parent message when it lists comments, and those of its messages that are
    // comments (or, with false, top-level ones). A function of the response alone, for any thread.
    // Messages whose key (their own id, a comment's parent's) lies in one of cleared are left out: what a clearing
    // committed after the page was read hides.
    static QJsonObject pageToJson(const client_server_protocol::Response &response, bool comments,
                                  const RoomEngine::ClearedRanges &cleared = {});

protected:
    struct Paging
    {
        qint64 parentTextMessageId = 0;
        qint64 boundaryTextMessageId = 0;
        qint32 limit = 0;
        bool isNext = true;
    };
    Paging paging() const;
    // Whether the page lists the comments under a message rather than a room's top-level messages.
    virtual bool listsComments() const = 0;
    PooledJson pooledJson() const override;
    int changesSinceRead() const override;
    // Watches the clearings of the page's room from now on, before its rows are read in this turn.
    void watchClearings(qint64 roomId);

private:
    std::shared_ptr<const RoomEngine::ClearedRanges> m_clearedSinceRead;
};

// GET rooms/{id}/messages.
class GetTextMessagesJsonRequestHandler : public TextMessagePageJsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
    bool listsComments() const override { return false; }
};

// GET messages/{id}/comments: the discussion under a message, in the message's room.
class GetCommentsJsonRequestHandler : public TextMessagePageJsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
    bool listsComments() const override { return true; }
};

// POST messages/{id}/read: marks the message read by the caller.
class ReadTextMessageJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
};

// DELETE messages/{id}.
class DeleteTextMessageJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
};

// POST messages/{id}/comments: a plain-text comment under the message, in the message's room.
class PostCommentJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
};

// DELETE attachments/{id}.
class DeleteAttachmentJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
};

} // namespace http_request_processor_impl
