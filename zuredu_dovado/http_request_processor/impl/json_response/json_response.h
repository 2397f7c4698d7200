#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class HttpResponse;
class QJsonParseError;

namespace client_server_protocol {
class ResponseError;
}

namespace http_request_processor_impl {

// One answer of the web API: an HTTP status, a JSON object and an error text. Writing it puts the status into
// the status line and into the body as "httpStatusCode", and a non-empty error text as "errorText".
class JsonResponse
{
public:
    JsonResponse() = default;
    explicit JsonResponse(const QJsonObject &json);
    JsonResponse(int statusCode, const QString &errorText);

    static JsonResponse ok() { return JsonResponse(); }
    static JsonResponse badRequest(const QString &errorText) { return JsonResponse(400, errorText); }
    static JsonResponse internalError(const QString &errorText) { return JsonResponse(500, errorText); }
    // A resource that does not exist, or that the caller may not see: one answer for both, with one text for
    // both, so that no refusal tells which ids exist. The text names the likely cause for a user of the browser
    // client, whose page still shows a room he was removed from, or a message deleted meanwhile.
    static JsonResponse notFound();
    // 507: uploaded files the server's disk had no room for; neither they nor the message they came with are kept.
    static JsonResponse diskFull()
    {
        return JsonResponse(507, QStringLiteral("The server's disk is full, so the upload was not stored. Try again "
                                                "later."));
    }
    // 202: the request's message and files are stored, but these files are not ready for download yet: the turn
    // that settles their verification was rolled back, or the disk would not keep them. Sending them again would
    // store them twice; the server verifies them again at its next start.
    static JsonResponse storedNotReady(const QStringList &fileNames);
    // 202: a message sent to several rooms is stored in those served ("storedRoomIds", in order) with its files,
    // of which those named are not ready yet ("notReadyFileNames", as in storedNotReady), and the room after them
    // failed with failure, so that it and the rooms after it got nothing. Sending it again would store it twice
    // where it is.
    static JsonResponse storedInRooms(const QList<qint64> &roomIds, const QStringList &notReadyFileNames,
                                      qint64 failedRoomId, const JsonResponse &failure);
    // The files of a storedNotReady answer; empty for any other.
    QStringList notReadyFileNames() const;
    static JsonResponse jsonParseError(const QJsonParseError &error);
    // The answer to a request its handler refused: 400 with the error's text (fallbackText when it has none), or
    // 503 when the server could not store the request, which the client may send again later.
    static JsonResponse refusal(const client_server_protocol::ResponseError &error,
                                const QString &fallbackText = QString());
    // 429 for a login refused while failed logins keep the caller's address, or the account from that address,
    // locked out (the text says which), with how long that lasts in whole seconds (rounded up) in the text and in
    // "Retry-After". Names known or not get the same answer.
    static JsonResponse loginsPaused(qint64 remainingMsec, bool wholeAddress);

    bool isOk() const { return m_statusCode == 200; }
    int statusCode() const { return m_statusCode; }
    const QJsonObject &json() const { return m_json; }
    const QString &errorText() const { return m_errorText; }
    // Seconds for the "Retry-After" header; 0 for none.
    int retryAfterSeconds() const { return m_retryAfterSeconds; }
    void setRetryAfterSeconds(int seconds) { m_retryAfterSeconds = seconds; }

    // The body as it goes out: indented JSON in UTF-8, members sorted by key.
    QByteArray body() const;
    // The same answer with its body made now, on whichever thread calls it, and its JSON object let go there: a large
    // answer (a page of messages) is built on the thread pool, and writing it then costs the main thread nothing but
    // the hand-over.
    JsonResponse withBuiltBody() const;
    // Sets the status (and "Retry-After" when given) and sends the body; the content type is the caller's.
    void writeTo(HttpResponse *response) const;

private:
    int m_statusCode = 200;
    QJsonObject m_json;
    QString m_errorText;
    int m_retryAfterSeconds = 0;
    // Set by withBuiltBody; then it is the body and m_json is empty.
    QByteArray m_builtBody;
};

} // namespace http_request_processor_impl
