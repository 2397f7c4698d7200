#pragma once

#include "entity_page_list.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The pages of a room's id-to-last-modified map: per page its first and last id and its checksum. Built on a
// thread of the process pool. It carries no error.
class TextMessagePagesResponse : public Response
{
public:
    TextMessagePagesResponse(); // the null response
    TextMessagePagesResponse(quint32 requestId, qint64 roomId, const EntityPageList &textMessagePages);

    qint64 roomId() const { return m_roomId; }
    const EntityPageList &textMessagePages() const { return m_textMessagePages; }

    static TextMessagePagesResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    EntityPageList m_textMessagePages;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagePagesResponse)

} // namespace client_server_protocol
