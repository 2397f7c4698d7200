#pragma once

#include <QString>

#include <optional>

class HttpRequest;
class HttpResponse;
class ZureduDovado;

namespace http_request_processor_impl {

// The first answers of the entry of every HTTP request, given before anything is routed: 400 without a Host, and
// on a TLS port spoken to in plain HTTP, the redirect to https (400 when the Host is not a name of this server).
// A request's head carries all they look at, so they also answer a head whose body is not wanted.
struct EntryAnswer {
    int statusCode = 400;
    QString location; // the redirect's, when it is one
};
// The entry's answer to the request, if it has one; judged once, and sent by sendEntryAnswer.
std::optional<EntryAnswer> entryAnswer(ZureduDovado *server, const HttpRequest *request);
void sendEntryAnswer(const EntryAnswer &answer, HttpResponse *response);
// Both at once: true when the response was answered.
bool answerBeforeRouting(ZureduDovado *server, const HttpRequest *request, HttpResponse *response);

// The headers of every answer that passed those tests: what browsers may send, no caching, and no cookie but the
// ones a handler sets later.
void setCommonResponseHeaders(HttpResponse *response);

} // namespace http_request_processor_impl
