#pragma once

#include "handlers/json_request_handler.h"
#include "routes/web_api_route.h"
#include "tasks/attachment_part.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class HttpMultipartPartDevice;
class HttpRequestBody;

namespace http_request_processor_impl {

// What a share-files body carries: the message text from its JSON part and the files. Null when the body could
// not be read.
struct ShareFilesRequestContent {
    bool isNull = true;
    QString text;
    QList<AttachmentPart> fileParts;
};

ShareFilesRequestContent parseShareFilesRequest(const HttpRequest *request, JsonResponse *error);
// The first part without a file name whose Content-Type is JSON, as a new device owned by the caller; null with
// *error set when there is none (a body that is not multipart has no parts at all).
std::unique_ptr<HttpMultipartPartDevice> findMessagePart(const HttpRequestBody *body, JsonResponse *error);
// The "content" of the part's JSON object; an empty part is an empty text.
QString readTextMessagePart(HttpMultipartPartDevice *part, JsonResponse *error);

// POST share-files?roomId=..&roomId=..: the same text and files as a new message in each room, one room after the
// other in query order, once every room's rule has let the user post there. The first room that fails ends the
// request: with its error when it is the first, else with the rooms served (JsonResponse::storedInRooms); the rooms
// after it get nothing. Served also while the web API is switched off.
class ShareFilesJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

    void start() override;

    // The decimal values of the query items "roomId", or of "rid" when there is no "roomId"; others are skipped,
    // duplicates kept.
    QList<qint64> roomIds() const;

private:
    JsonResponse startTask(qint64 roomId);
    void onTaskFinished(const JsonResponse &result);
    // The room at m_roomIndex failed.
    void answerRoomFailure(const JsonResponse &failure);
    void answerStorageFailure(const DataLayerException &exception) override;

    QList<qint64> m_roomIds;
    ShareFilesRequestContent m_content;
    // The rooms served so far, and so the index of the room being served.
    qint64 m_roomIndex = 0;
    // The files stored in the rooms served so far that are not ready yet.
    QStringList m_notReadyFileNames;
};

// POST messages/{id}/attachments: the body's files added to an existing message.
class PostAttachFileJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

    void start() override;
};

} // namespace http_request_processor_impl
