/*
 * Answers web API downloads: an attachment's description or file, and the avatars of users and
 * private rooms. In each handler createRequest turns the id in the path into a protocol request
 * for that single id, and onResponseCreated takes over the response and answers from it. Refusals
 * and JSON go out through sendAndFinish. File and JPEG bytes are written to the response that
 * finishWithOwnAnswer hands over, so it is called only once no check is left that could refuse.
 */
#include "file_handlers/download_json_request_handlers.h"

#include "json/json_forms.h"

#include "attachment_file_storage.h"
#include "attachments_request.h"
#include "attachments_response.h"
#include "engine.h"
#include "http_request.h"
#include "http_response.h"
#include "rooms_by_room_ids_request.h"
#include "rooms_by_room_ids_response.h"
#include "user_picture_engine.h"
#include "user_thumbnail_maker.h"
#include "user_thumbnails_request.h"
#include "user_thumbnails_response.h"
#include "zuredu_dovado.h"

#include <QFile>
#include <QMimeDatabase>
#include <QUrl>

using client_server_protocol::AttachmentsRequest;
using client_server_protocol::AttachmentsResponse;
using client_server_protocol::Request;
using client_server_protocol::Response;
using client_server_protocol::RoomsByRoomIdsRequest;
using client_server_protocol::RoomsByRoomIdsResponse;
using client_server_protocol::UserThumbnailsRequest;
using client_server_protocol::UserThumbnailsResponse;

namespace http_request_processor_impl {

namespace {

// For a response of another type than the handler's request calls for: a 500 whose empty text
// tells the caller no details.
JsonResponse unexpectedResponse()
{
    return JsonResponse(500, QString());
}

// Types a browser renders without scripts of their own.
bool isShownInline(const QString &mimeTypeName)
{
    // Matched by exact name. HTML and SVG are not listed, so contentDisposition marks them for
    // saving instead of opening them as pages of this server.
    static const QStringList inlineTypes{
        QStringLiteral("image/png"),       QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
        QStringLiteral("image/webp"),      QStringLiteral("image/bmp"),  QStringLiteral("image/avif"),
        QStringLiteral("application/pdf"),
    };
    return inlineTypes.contains(mimeTypeName);
}

} // namespace

const WebApiRoute &GetAttachmentJsonRequestHandler::route()
{
    // Matches "attachments/12" and "attachments/12/report.pdf", but not "attachments/12/a/b", as
    // the name part may hold no slash. sendAttachment tells the two forms apart.
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^attachments/\\d+(?:/[^/]+)?$"));
    return route;
}

QString GetAttachmentJsonRequestHandler::contentDisposition(const QString &fileName, const QString &mimeTypeName)
{
    // A quote or backslash would break the quoted file name, and a control character such as a
    // line break could break the header, so the plain form drops them. The encoded form keeps the
    // whole name: a"b.txt gives filename="ab.txt" and filename*=UTF-8''a%22b.txt.
    QString plain;
    plain.reserve(fileName.size());
    for (const QChar c : fileName) {
        if (c != QLatin1Char('"') && c != QLatin1Char('\\') && c.unicode() >= 0x20 && c.unicode() != 0x7f)
            plain.append(c);
    }
    const QString type = isShownInline(mimeTypeName) ? QStringLiteral("inline") : QStringLiteral("attachment");
    // One arg call with three values fills the places in a single pass. With chained calls, a "%3"
    // in the plain name or the "%20" of an encoded blank could be taken for a place to fill.
    return QStringLiteral("%1; filename=\"%2\"; filename*=UTF-8''%3")
        .arg(type, plain, QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
}

std::unique_ptr<Request> GetAttachmentJsonRequestHandler::createRequest()
{
    qint64 attachmentId = 0;
    // The route admits a run of digits of any length, even one too long for a qint64, so the id
    // can't be taken for granted.
    if (!pathId(&attachmentId))
        return nullptr;
    return std::make_unique<AttachmentsRequest>(0, FlatSet<qint64>{attachmentId});
}

void GetAttachmentJsonRequestHandler::onResponseCreated(Response *response)
{
    // Owns the response from the start, so it is deleted on every path; the reference given to
    // sendAttachment is good only until this method returns.
    const std::unique_ptr<Response> owned(response);
    if (const auto *attachments = dynamic_cast<const AttachmentsResponse *>(response))
        sendAttachment(*attachments);
    else
        sendAndFinish(unexpectedResponse());
}

void GetAttachmentJsonRequestHandler::sendAttachment(const AttachmentsResponse &response)
{
    const HttpRequest *request = this->request();
    const QList<Attachment> &attachments = response.attachments().attachments();
    if (attachments.isEmpty() || !request) {
        sendAndFinish(JsonResponse::notFound());
        return;
    }
    const Attachment &attachment = attachments.first();
    const QStringList elements = route().subPath(request).split(QLatin1Char('/'));
    // "attachments/12/a.txt" splits into three elements and asks for the file; "attachments/12"
    // splits into two and gets the JSON description below.
    if (elements.size() == 3) {
        // Decoded before the comparison, so "a%20b.txt" matches the stored "a b.txt". The match is
        // exact, upper and lower case included.
        const QString name = QUrl::fromPercentEncoding(elements.at(2).toUtf8());
        if (name == attachment.fileName())
            sendAttachmentFile(attachment);
        else
            sendAndFinish(JsonResponse::notFound());
        return;
    }
    sendAndFinish(JsonResponse(attachmentToJson(attachment)));
}

void GetAttachmentJsonRequestHandler::sendAttachmentFile(const Attachment &attachment)
{
    // Only the file of a finished, verified upload is the file: a browser saves whatever a 200 brings as the whole
    // of it, and half an upload, or bytes that failed their checksum, would pass for it.
    if (attachment.attachmentState() != AttachmentState::ReadyForDownloadFromServerToClient) {
        sendAndFinish(JsonResponse(409,
                                   QStringLiteral("The attachment is not ready for download: its state is ")
                                       + attachment.attachmentState().name()));
        return;
    }
    // The file opened here is the one measured below and then sent, so the size check applies to
    // the very file whose bytes go out.
    auto file =
        std::make_unique<QFile>(server()->attachmentFileStorage()->attachmentFilePath(attachment.attachmentId()));
    // A record whose file is missing (not uploaded yet, or gone) has nothing to send: an empty 200 would pass
    // for the file.
    if (!file->open(QIODevice::ReadOnly)) {
        sendAndFinish(JsonResponse::notFound());
        return;
    }
    // A file of another size is not the attachment's (another upload's, put where it lies by a restore): its bytes
    // would pass for the attachment's.
    if (file->size() != attachment.fileSize()) {
        sendAndFinish(JsonResponse(409,
                                   QStringLiteral("The attachment's file does not match it: the file has %1 "
                                                  "bytes, the attachment %2")
                                       .arg(file->size())
                                       .arg(attachment.fileSize())));
        return;
    }
    const QString refusal = server()->attachmentFileStorage()->fileRefusal(attachment.attachmentId());
    if (!refusal.isEmpty()) {
        sendAndFinish(JsonResponse(409, refusal));
        return;
    }
    // From here on the answer is written directly. Without a response there is nothing to write
    // to, and the file is closed by its unique_ptr.
    HttpResponse *response = finishWithOwnAnswer();
    if (!response)
        return;
    const QString mimeTypeName =
        QMimeDatabase().mimeTypeForFile(attachment.fileName(), QMimeDatabase::MatchExtension).name();
    HttpHeaders &headers = response->headers();
    // The recorded size equals the file's own here, because the check above refused any
    // difference.
    headers.setHeader(QStringLiteral("Content-Length"), QString::number(attachment.fileSize()));
    headers.setHeader(QStringLiteral("Content-Type"), mimeTypeName);
    headers.setHeader(QStringLiteral("Content-Disposition"), contentDisposition(attachment.fileName(), mimeTypeName));
    // Holds the browser to the type derived from the name, even if the contents look like
    // something else, such as HTML in a file named .png.
    headers.setHeader(QStringLiteral("X-Content-Type-Options"), QStringLiteral("nosniff"));
    // If the browser does open the file as a document, it runs no scripts and is kept apart from
    // this server's origin.
    headers.setHeader(QStringLiteral("Content-Security-Policy"), QStringLiteral("sandbox"));
    // Only the caller's own browser may keep the file, not a shared cache. For 86400 seconds, a
    // day, it may reuse its copy without asking here again.
    headers.setHeader(QStringLiteral("Cache-Control"), QStringLiteral("private, max-age=86400"));
    response->setStatusCode(HttpResponseStatusCode(200));
    // The response takes the open file over. Until this line the unique_ptr still holds it, so
    // each earlier return closes it.
    response->setMessageBody(file.release());
}

const WebApiRoute &GetUserAvatarJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^users/\\d+/avatar.jpg$"));
    return route;
}

// Works on the handler it is given, so that room avatars are sent the same way as user avatars.
void GetUserAvatarJsonRequestHandler::sendAvatar(JsonRequestHandler *handler, const QByteArray &thumbnail)
{
    // The thumbnail of a user without a picture is empty: that is no JPEG to send.
    if (thumbnail.isEmpty()) {
        handler->sendAndFinish(JsonResponse::notFound());
        return;
    }
    HttpResponse *response = handler->finishWithOwnAnswer();
    if (!response)
        return;
    HttpHeaders &headers = response->headers();
    headers.setHeader(QStringLiteral("Content-Length"), QString::number(thumbnail.size()));
    headers.setHeader(QStringLiteral("Content-Type"), QStringLiteral("image/jpeg"));
    headers.setHeader(QStringLiteral("Content-Disposition"), QStringLiteral("inline; filename=\"avatar.jpg\""));
    response->setStatusCode(HttpResponseStatusCode(200));
    response->send(thumbnail);
}

std::unique_ptr<Request> GetUserAvatarJsonRequestHandler::createRequest()
{
    qint64 userId = 0;
    if (!pathId(&userId))
        return nullptr;
    return std::make_unique<UserThumbnailsRequest>(0, FlatSet<qint64>{userId});
}

void GetUserAvatarJsonRequestHandler::onResponseCreated(Response *response)
{
    const std::unique_ptr<Response> owned(response);
    const auto *thumbnails = dynamic_cast<const UserThumbnailsResponse *>(response);
    if (!thumbnails) {
        sendAndFinish(unexpectedResponse());
        return;
    }
    if (thumbnails->userThumbnails().isEmpty()) {
        sendAndFinish(JsonResponse::notFound());
        return;
    }
    // Only one user id was asked for, so the first thumbnail is that user's.
    sendAvatar(this, thumbnails->userThumbnails().first());
}

const WebApiRoute &GetRoomAvatarJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^rooms/\\d+/avatar.jpg$"));
    return route;
}

std::unique_ptr<Request> GetRoomAvatarJsonRequestHandler::createRequest()
{
    qint64 roomId = 0;
    if (!pathId(&roomId))
        return nullptr;
    return std::make_unique<RoomsByRoomIdsRequest>(0, FlatSet<qint64>{roomId});
}

void GetRoomAvatarJsonRequestHandler::onResponseCreated(Response *response)
{
    const std::unique_ptr<Response> owned(response);
    if (const auto *rooms = dynamic_cast<const RoomsByRoomIdsResponse *>(response))
        sendAvatar(*rooms);
    else
        sendAndFinish(unexpectedResponse());
}

void GetRoomAvatarJsonRequestHandler::sendAvatar(const RoomsByRoomIdsResponse &response)
{
    const QList<Room> &rooms = response.rooms().rooms();
    // Only a private room has an avatar, borrowed from another member; other rooms are answered
    // like unknown ones.
    if (rooms.isEmpty() || rooms.first().roomType() != RoomType::Private) {
        sendAndFinish(JsonResponse::notFound());
        return;
    }
    // A list of its own, and callbacks that capture only this: the response is deleted when
    // onResponseCreated returns, which may be before the thumbnails are ready.
    QList<qint64> otherMemberIds;
    for (const qint64 memberId : response.userToRoomRelations().userIds()) {
        // The caller is left out, so each side sees the other: in a room of users 7 and 9, user 7
        // gets the picture of 9.
        if (memberId != userId())
            otherMemberIds.append(memberId);
    }
    // The first other member with a thumbnail, by ascending id; a thumbnail not held is made off the main thread.
    UserThumbnailMaker::make(
        this, server()->engine()->userPictureEngine(), userId(), otherMemberIds,
        [this](const QMap<qint64, QByteArray> &thumbnails) {
            // A QMap runs by ascending key: if user 5 has an empty thumbnail and user 9 a filled
            // one, that of 9 is sent. The return keeps a second answer from following.
            for (const QByteArray &thumbnail : thumbnails) {
                if (!thumbnail.isEmpty()) {
                    GetUserAvatarJsonRequestHandler::sendAvatar(this, thumbnail);
                    return;
                }
            }
            // Reached when no other member has a picture, or when there is no other member in the
            // map.
            sendAndFinish(JsonResponse::notFound());
        },
        [this] { sendAndFinish(JsonResponse::internalError(QStringLiteral("The avatar could not be made"))); });
}

} // namespace http_request_processor_impl
