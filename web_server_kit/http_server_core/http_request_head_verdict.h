#pragma once

#include "http_response_status_code.h"

#include <functional>

class HttpResponse;

// The decision on a request whose head alone has arrived (HttpServer::checkRequestHead): go on and read its body,
// or refuse it. A refused request is answered with the status (and whatever the answer function writes into the
// response: headers, a body) and "Connection: close"; its body is never read.
class HttpRequestHeadVerdict
{
public:
    using Answer = std::function<void(HttpResponse *response)>;

    static HttpRequestHeadVerdict accept() { return HttpRequestHeadVerdict(true, 200, {}); }
    static HttpRequestHeadVerdict refuse(HttpResponseStatusCode status, Answer answer = {})
    {
        return HttpRequestHeadVerdict(false, status, std::move(answer));
    }

    bool isAccepted() const { return m_accepted; }
    HttpResponseStatusCode refusalStatus() const { return m_status; }
    // Null for an answer of the status alone.
    const Answer &answer() const { return m_answer; }

private:
    HttpRequestHeadVerdict(bool accepted, HttpResponseStatusCode status, Answer answer)
        : m_accepted(accepted), m_status(status), m_answer(std::move(answer))
    {
    }

    bool m_accepted;
    HttpResponseStatusCode m_status;
    Answer m_answer;
};
