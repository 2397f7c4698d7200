#pragma once

#include "http_response_status_code.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class HttpResponse;

// The decision on a request whose head alone has arrived (HttpServer::checkRequestHead): go on and read its body,
// or refuse it. A refused request is answered with the status (and whatever the answer function writes into the
// response: headers, a body) and "Connection: close"; its body is never read.
class HttpRequestHeadVerdict
{
public:
    using Answer = std::function<void(HttpResponse *response)>;

    // maxBodySize: the largest body the request may have, when less than the server takes (a larger declared
    // length is answered 413 before a byte of the body is read); -1: the server's limit. bodyOwner: whose share of
    // the bodies held in memory the body takes (HttpServer::heldBodies), a user once his credential is judged;
    // empty: the peer's address.
    static HttpRequestHeadVerdict accept(qint64 maxBodySize = -1, const QByteArray &bodyOwner = QByteArray())
    {
        HttpRequestHeadVerdict verdict(true, 200, {});
        verdict.m_maxBodySize = maxBodySize;
        verdict.m_bodyOwner = bodyOwner;
        return verdict;
    }
    static HttpRequestHeadVerdict refuse(HttpResponseStatusCode status, Answer answer = {})
    {
        return HttpRequestHeadVerdict(false, status, std::move(answer));
    }

    bool isAccepted() const { return m_accepted; }
    HttpResponseStatusCode refusalStatus() const { return m_status; }
    // Null for an answer of the status alone.
    const Answer &answer() const { return m_answer; }
    qint64 maxBodySize() const { return m_maxBodySize; }
    const QByteArray &bodyOwner() const { return m_bodyOwner; }

private:
    HttpRequestHeadVerdict(bool accepted, HttpResponseStatusCode status, Answer answer)
        : m_accepted(accepted), m_status(status), m_answer(std::move(answer))
    {
    }

    bool m_accepted;
    HttpResponseStatusCode m_status;
    Answer m_answer;
    qint64 m_maxBodySize = -1;
    QByteArray m_bodyOwner;
};
