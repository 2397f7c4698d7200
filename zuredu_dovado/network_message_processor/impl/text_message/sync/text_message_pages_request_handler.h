#pragma once

// The pages of one room's id-to-last-modified map. Hashing every entry of a large room takes time, so the
// pages are cut and hashed on the process's thread pool from a snapshot taken on the main thread.

#include "request_handler.h"

#include "entity_id_to_last_modified_map.h"
#include "smart_runnable.h"
#include "text_message_pages_request.h"
#include "text_message_pages_response.h"

namespace network_message_processor_impl {

class TextMessagePagesRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::TextMessagePagesRequest;

    explicit TextMessagePagesRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

    // Answers at once when the requester is no member of the room (with no pages), otherwise when the task
    // reports.
    void startAndDeleteLater() override;

private:
    RequestType m_request;
};

// Runs once on a pool thread and is deleted by the pool. It shares the map with the main thread, which never
// changes its copy: the snapshot is only read.
class CreateTextMessagePagesResponseTask : public QObject, public SmartRunnable
{
    Q_OBJECT

public:
    CreateTextMessagePagesResponseTask(const client_server_protocol::TextMessagePagesRequest &request,
                                       const EntityIdToLastModifiedMap &map);

    void execute() override;

signals:
    // The receiver owns the response.
    void done(client_server_protocol::TextMessagePagesResponse *response);

private:
    const client_server_protocol::TextMessagePagesRequest m_request;
    const EntityIdToLastModifiedMap m_map;
};

} // namespace network_message_processor_impl
