/*
 * Builds the web API's answers and turns them into bytes. The static makers choose a status and a
 * text, and some also put keys into the JSON object; body() merges all three, and writeTo() sends
 * the result under the same status. withBuiltBody() does that merge early and returns an answer
 * that holds the bytes but no JSON object, so whatever reads the object has to run before it.
 */
#include "json_response/json_response.h"

#include "engine_text.h"
#include "response_error.h"

#include "http_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace http_request_processor_impl {

JsonResponse::JsonResponse(const QJsonObject &json)
    : m_json(json)
{
}

JsonResponse::JsonResponse(int statusCode, const QString &errorText)
    : m_statusCode(statusCode)
    , m_errorText(errorText)
{
}

namespace {

// Shared by the two makers that write the list and by notReadyFileNames(), which reads it back, so
// the key cannot differ between them.
const QString kNotReadyFileNames = QStringLiteral("notReadyFileNames");

} // namespace

JsonResponse JsonResponse::storedNotReady(const QStringList &fileNames)
{
    JsonResponse answer(202,
                        QStringLiteral("Stored, but not ready for download yet: %1. The server verifies them "
                                       "again, at the latest at its next start; sending them again would store "
                                       "them twice.")
                            .arg(fileNames.join(QStringLiteral(", "))));
    // The names go in as an array too, because a file name may itself contain a comma and the
    // joined text could not be split again.
    answer.m_json.insert(kNotReadyFileNames, QJsonArray::fromStringList(fileNames));
    return answer;
}

JsonResponse JsonResponse::storedInRooms(const QList<qint64> &roomIds, const QStringList &notReadyFileNames,
                                         qint64 failedRoomId, const JsonResponse &failure)
{
    QStringList rooms;
    QJsonArray storedRoomIds;
    for (qint64 roomId : roomIds) {
        rooms.append(QString::number(roomId));
        storedRoomIds.append(roomId);
    }
    // The failure's text is filled in last: a "%1" inside it is then left alone, as no further
    // arg() runs over the string.
    QString text = QStringLiteral("Stored in room(s) %1 only; room %2 failed (%3%4), and it and the rooms after it "
                                  "got nothing. Sending it again would store it twice where it is stored.")
                       .arg(rooms.join(QStringLiteral(", ")))
                       .arg(failedRoomId)
                       .arg(failure.statusCode())
                       .arg(failure.errorText().isEmpty() ? QString() : QStringLiteral(": ") + failure.errorText());
    // Formatted on its own and appended, so that arg() never sees the failure text already in
    // place.
    if (!notReadyFileNames.isEmpty())
        text += QStringLiteral(" Not ready for download yet: %1.").arg(notReadyFileNames.join(QStringLiteral(", ")));
    JsonResponse answer(202, text);
    answer.m_json.insert(QStringLiteral("storedRoomIds"), storedRoomIds);
    // Written even when the list is empty, so a client finds an array here in every answer of this
    // kind.
    answer.m_json.insert(kNotReadyFileNames, QJsonArray::fromStringList(notReadyFileNames));
    return answer;
}

// Goes by the status and the key, so a storedInRooms answer gives its list as well. After
// withBuiltBody() the result is empty, since the object was not carried over.
QStringList JsonResponse::notReadyFileNames() const
{
    if (m_statusCode != 202)
        return {};
    QStringList names;
    for (const QJsonValue &name : m_json.value(kNotReadyFileNames).toArray())
        names.append(name.toString());
    return names;
}

JsonResponse JsonResponse::jsonParseError(const QJsonParseError &error)
{
    return badRequest(QStringLiteral("JSON Parse Error: ") + error.errorString());
}

QByteArray JsonResponse::body() const
{
    // A null array means not built yet; a built body is never null, because even an empty object
    // is written as braces.
    if (!m_builtBody.isNull())
        return m_builtBody;
    // Works on a copy, so json() keeps showing only what the maker put in. The status and error
    // text are inserted last and replace members of the same name.
    QJsonObject object = m_json;
    object.insert(QStringLiteral("httpStatusCode"), m_statusCode);
    if (!m_errorText.isEmpty())
        object.insert(QStringLiteral("errorText"), m_errorText);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

JsonResponse JsonResponse::notFound()
{
    return JsonResponse(404, QStringLiteral("Not found, or not yours to see: it may have been deleted, or you may no "
                                            "longer be a member of its room. Reload the page to see your rooms as "
                                            "they are now."));
}

// Calling it on an answer already built is harmless: body() hands back the stored bytes and they
// are carried over unchanged.
JsonResponse JsonResponse::withBuiltBody() const
{
    JsonResponse built(m_statusCode, m_errorText);
    built.m_retryAfterSeconds = m_retryAfterSeconds;
    built.m_builtBody = body();
    return built;
}

JsonResponse JsonResponse::refusal(const client_server_protocol::ResponseError &error, const QString &fallbackText)
{
    // The storage failure is tested first, so it stays a 503 whatever its text says. A not-found
    // text is then swapped for the common 404, and only the rest reaches the client in the
    // handler's words.
    if (error.isStorageFailure())
        return JsonResponse(503, error.errorText());
    if (EngineText::isNotFound(error.errorText()))
        return notFound();
    return badRequest(error.errorText().isEmpty() ? fallbackText : error.errorText());
}

// Adding 999 before the division rounds up: 1000 ms gives 1 second, 1001 ms gives 2. The upper
// bound is one day, 86400 seconds, which also keeps the value well within an int.
JsonResponse JsonResponse::loginsPaused(qint64 remainingMsec, bool wholeAddress)
{
    // Never 0: the answer is given while the lock-out still holds, and a client told to wait 0 seconds would
    // come straight back.
    const int seconds = int(qBound(qint64(1), (remainingMsec + 999) / 1000, qint64(24 * 60 * 60)));
    JsonResponse answer(429, QStringLiteral("Too many failed logins: %1 from this address are paused for %2 %3.")
                                 .arg(wholeAddress ? QStringLiteral("logins") : QStringLiteral("this account's logins"))
                                 .arg(seconds)
                                 .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
    answer.setRetryAfterSeconds(seconds);
    return answer;
}

void JsonResponse::writeTo(HttpResponse *response) const
{
    // Headers have to be complete before send(), so this comes first.
    if (m_retryAfterSeconds > 0)
        response->headers().setHeader(QStringLiteral("Retry-After"), QString::number(m_retryAfterSeconds));
    response->setStatusCode(HttpResponseStatusCode(m_statusCode));
    response->send(body());
}

} // namespace http_request_processor_impl
