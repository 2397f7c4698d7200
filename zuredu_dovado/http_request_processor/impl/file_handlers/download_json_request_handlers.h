#pragma once

#include "handlers/json_request_handler.h"
#include "routes/web_api_route.h"

#include <QByteArray>

class Attachment;

namespace client_server_protocol {
class AttachmentsResponse;
class RoomsByRoomIdsResponse;
class UserThumbnailsResponse;
} // namespace client_server_protocol

namespace http_request_processor_impl {

// GET attachments/{id}: the attachment's JSON form; GET attachments/{id}/{name}: its file, when the
// percent-decoded name is exactly the attachment's. Byte ranges and, for files served as
// application/octet-stream, an ETag come from the kit.
class GetAttachmentJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

    // The Content-Disposition of a downloaded file: inline only for raster images and PDF, which a browser shows
    // without running anything; the quoted name stripped of quotes and control characters, and the exact name
    // in the RFC 6266 extended form.
    static QString contentDisposition(const QString &fileName, const QString &mimeTypeName);

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
    void onResponseCreated(client_server_protocol::Response *response) override;

private:
    void sendAttachment(const client_server_protocol::AttachmentsResponse &response);
    void sendAttachmentFile(const Attachment &attachment);
};

// GET users/{id}/avatar.jpg: the user's thumbnail as JPEG.
class GetUserAvatarJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

    // Sends the JPEG, or 404 when there is none.
    static void sendAvatar(JsonRequestHandler *handler, const QByteArray &thumbnail);

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
    void onResponseCreated(client_server_protocol::Response *response) override;
};

// GET rooms/{id}/avatar.jpg: for a private room, the thumbnail of the first other member who has one.
class GetRoomAvatarJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
    void onResponseCreated(client_server_protocol::Response *response) override;

private:
    void sendAvatar(const client_server_protocol::RoomsByRoomIdsResponse &response);
};

} // namespace http_request_processor_impl
