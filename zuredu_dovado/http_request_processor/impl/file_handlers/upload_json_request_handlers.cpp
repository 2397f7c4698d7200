/*
 * Serves uploads: one text and its files posted as a new message to several rooms, or files added
 * to a message that exists. The sharing handler reads rooms and body, asks the rules, then runs
 * one task at a time; each task's finished signal moves m_roomIndex on and starts the next. The
 * attaching handler runs a single task. The free functions report failure through a JsonResponse
 * that must be ok on entry, since their callers test it to decide whether to go on.
 */
#include "file_handlers/upload_json_request_handlers.h"

#include "tasks/attachment_tasks.h"
#include "json/json_body_members.h"

#include "http_multipart_part_device.h"
#include "http_request.h"
#include "http_request_body.h"
#include "number_util.h"

#include "data_layer_exception.h"
#include "response_error.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>
#include <QUrlQuery>

namespace http_request_processor_impl {

ShareFilesRequestContent parseShareFilesRequest(const HttpRequest *request, JsonResponse *error)
{
    const HttpRequestBody *body = request->body();
    if (!body || !body->isComplete()) {
        *error = JsonResponse::badRequest(QStringLiteral("Empty request body"));
        return {};
    }
    // The message part is required even when only files are shared: a body without it is refused
    // before its files are collected.
    const std::unique_ptr<HttpMultipartPartDevice> messagePart = findMessagePart(body, error);
    if (!messagePart)
        return {};
    ShareFilesRequestContent content;
    content.text = readTextMessagePart(messagePart.get(), error);
    if (!error->isOk())
        return {};
    content.fileParts = collectAttachmentParts(body, error);
    if (!error->isOk())
        return {};
    // Cleared last, so that each early return above hands out a content that is still null.
    content.isNull = false;
    return content;
}

std::unique_ptr<HttpMultipartPartDevice> findMessagePart(const HttpRequestBody *body, JsonResponse *error)
{
    // No count of parts is needed: the first index without a device ends the search.
    for (int index = 0;; ++index) {
        std::unique_ptr<HttpMultipartPartDevice> part(body->partDevice(index));
        if (!part)
            break;
        // A JSON file sent as an attachment has a file name and is passed over. Matching only the
        // start lets "application/json; charset=utf-8" through.
        if (!hasAttachmentFileName(part.get())
            && part->partHeaders().contentType().startsWith(QLatin1String("application/json"), Qt::CaseInsensitive))
            return part;
    }
    *error = JsonResponse::badRequest(QStringLiteral("Message part not found"));
    return nullptr;
}

QString readTextMessagePart(HttpMultipartPartDevice *part, JsonResponse *error)
{
    if (part->size() == 0)
        return QString();
    if (!part->open(QIODevice::ReadOnly)) {
        *error = JsonResponse::internalError(QStringLiteral("Failed to open HttpMultipartPartDevice"));
        return QString();
    }
    const QByteArray bytes = part->readAll();
    part->close();
    // Size 0 has returned above as an empty text, so this is a part that gave no bytes although
    // its size was not 0.
    if (bytes.isEmpty()) {
        *error = JsonResponse::badRequest(QStringLiteral("Empty text message part"));
        return QString();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = JsonResponse::jsonParseError(parseError);
        return QString();
    }
    QString text;
    // A root that is no object, such as [1], arrives here as an empty object, so it is read as one
    // without "content".
    readStringMember(document.object(), QStringLiteral("content"), &text, error);
    return text;
}

const WebApiRoute &ShareFilesJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Post, QStringLiteral("^share-files$"));
    return route;
}

QList<qint64> ShareFilesJsonRequestHandler::roomIds() const
{
    const HttpRequest *request = this->request();
    if (!request)
        return {};
    const QUrlQuery query(QUrl(request->target(), QUrl::TolerantMode));
    // "rid" counts only when "roomId" is absent altogether: roomId=7&roomId=x&rid=9 gives 7 alone,
    // and roomId=x&rid=9 gives an empty list, which start() refuses.
    QStringList values = query.allQueryItemValues(QStringLiteral("roomId"), QUrl::FullyDecoded);
    if (values.isEmpty())
        values = query.allQueryItemValues(QStringLiteral("rid"), QUrl::FullyDecoded);
    QList<qint64> ids;
    for (const QString &value : values) {
        qint64 id = 0;
        if (NumberUtil::parseInt64(value, &id, 10))
            ids.append(id);
    }
    return ids;
}

void ShareFilesJsonRequestHandler::start()
{
    JsonResponse error;
    m_roomIds = roomIds();
    if (m_roomIds.isEmpty())
        error = JsonResponse::badRequest(QStringLiteral("Room ID required"));
    if (error.isOk()) {
        m_content = parseShareFilesRequest(request(), &error);
    }
    // Every room's rule is asked before anything is copied or stored: a room the user may not post to refuses the
    // whole request, rather than ending it after the rooms before it got the message. Each is asked again when its
    // turn comes.
    for (qsizetype index = 0; error.isOk() && index < m_roomIds.size(); ++index) {
        error = ruleRefusal(client_server_protocol::CreateTextMessageRequest(
            0, m_roomIds.at(index), 0, TextMessageType::Regular, TextMarkupType::TextPlain, m_content.text,
            QByteArray()));
    }
    // Still ok here means that the list has a first room, the body was read and every rule agreed.
    // A task that fails to start is answered just below, with no room served yet.
    if (error.isOk())
        error = startTask(m_roomIds.at(0));
    if (!error.isOk())
        sendAndFinish(error);
}

JsonResponse ShareFilesJsonRequestHandler::startTask(qint64 roomId)
{
    auto *task = new CreateTextMessageTask(this, roomId, m_content.text, m_content.fileParts);
    // Connected before the start, so that an end signalled from within start() is heard too. A
    // failure to start comes back as the return value, which both callers check.
    connect(task, &JsonRequestHandlerTask::finished, this, &ShareFilesJsonRequestHandler::onTaskFinished);
    return task->start();
}

void ShareFilesJsonRequestHandler::onTaskFinished(const JsonResponse &result)
{
    // A room's message stored with files not yet ready is served all the same: the next rooms get theirs, and the
    // answer names every file not ready.
    const QStringList notReady = result.notReadyFileNames();
    if (!result.isOk() && notReady.isEmpty()) {
        answerRoomFailure(result);
        return;
    }
    m_notReadyFileNames += notReady;
    // Moved on before the next task starts, so that a failure to start is reported against the
    // right room. With three rooms, the third finish makes it 3 and the answer is sent.
    ++m_roomIndex;
    if (m_roomIndex >= m_roomIds.size()) {
        sendAndFinish(m_notReadyFileNames.isEmpty() ? result : JsonResponse::storedNotReady(m_notReadyFileNames));
        return;
    }
    const JsonResponse started = startTask(m_roomIds.at(m_roomIndex));
    if (!started.isOk())
        answerRoomFailure(started);
}

void ShareFilesJsonRequestHandler::answerRoomFailure(const JsonResponse &failure)
{
    // Before any room is served, the failure is the request's: nothing of it is stored. After, the rooms served
    // keep their messages, and the answer says so: a browser told that nothing was done would post it again.
    if (m_roomIndex == 0) {
        sendAndFinish(failure);
        return;
    }
    // With rooms 5, 6 and 7 and a failure at index 1, the answer names 5 as served and 6 as
    // failed; 7 was never started.
    sendAndFinish(JsonResponse::storedInRooms(m_roomIds.mid(0, m_roomIndex), m_notReadyFileNames,
                                              m_roomIds.at(m_roomIndex), failure));
}

void ShareFilesJsonRequestHandler::answerStorageFailure(const DataLayerException &exception)
{
    // With no room served, the base class's answer, which says that nothing was stored, is true of
    // the whole request. Later it would hide the messages already stored, so the failure goes
    // through answerRoomFailure.
    if (m_roomIndex == 0) {
        JsonRequestHandler::answerStorageFailure(exception);
        return;
    }
    qCritical().noquote() << "The database failed while a message was shared to room" << m_roomIds.at(m_roomIndex)
                          << "; its writes are rolled back:" << exception.toString();
    answerRoomFailure(JsonResponse::refusal(client_server_protocol::ResponseError::storageFailure()));
}

const WebApiRoute &PostAttachFileJsonRequestHandler::route()
{
    // Any run of digits matches, even one too long for a qint64, so start() still checks what
    // pathId returns.
    static const WebApiRoute route(HttpRequestMethod::Post, QStringLiteral("^messages/\\d+/attachments$"));
    return route;
}

void PostAttachFileJsonRequestHandler::start()
{
    JsonResponse error;
    qint64 textMessageId = 0;
    if (!pathId(&textMessageId))
        error = JsonResponse::badRequest(QStringLiteral("Message ID required"));
    QList<AttachmentPart> fileParts;
    if (error.isOk()) {
        const HttpRequest *request = this->request();
        if (request && request->body())
            fileParts = collectAttachmentParts(request->body(), &error);
        // A request without a body leaves the list empty and gets the same answer as a body
        // without files.
        if (error.isOk() && fileParts.isEmpty())
            error = JsonResponse::badRequest(QStringLiteral("At least one attachment required"));
    }
    if (error.isOk()) {
        // A missing message is refused by the first attachment's rule, as one of a room of others is.
        auto *task = new AddAttachmentsTask(this, roomOfTextMessage(textMessageId), textMessageId, fileParts);
        // One task serves the whole request, so its result is the answer as it stands.
        connect(task, &JsonRequestHandlerTask::finished, this, &JsonRequestHandler::sendAndFinish);
        error = task->start();
    }
    if (!error.isOk())
        sendAndFinish(error);
}

} // namespace http_request_processor_impl
