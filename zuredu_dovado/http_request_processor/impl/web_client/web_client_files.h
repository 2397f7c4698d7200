#pragma once

#include <QByteArray>
#include <QString>

class HttpRequest;
class HttpRequestContext;
class HttpResponse;

namespace http_request_processor_impl {

class WebClientSources;

// Answers a request for one of the browser client's files: from the web root directory when one is given, else
// from the embedded archive. False, with nothing sent, when the path is not a client file name (a page, script,
// style sheet, icon or picture, or "/" for the page). Every answer carries a Content-Type and
// "X-Content-Type-Options: nosniff", so a browser never guesses a type from the bytes, and the pages' security
// headers: a Content-Security-Policy of the client's own sources, no framing, no referrer, and over TLS
// Strict-Transport-Security.
bool serveWebClientRequest(HttpRequestContext *ctx, const QString &webRootDir, WebClientSources *sources);
bool serveWebClientRequest(HttpRequest *request, HttpResponse *response, const QString &webRootDir,
                           WebClientSources *sources);

// Answers from the web root directory. A path with an empty or ".." segment, and a file that does not lie
// under the web root once links are resolved, are answered like a missing file: 404. Error pages name the
// request path only, never a path on disk.
void serveFileFromWebRoot(const QString &path, HttpResponse *response, const QString &webRootDir);

// "<html>\r\n<body>\r\n" + text + "\r\n</body>\r\n</html>\r\n"; the text is put in as it is (escape it first).
QByteArray htmlPage(const QString &text);

// The Content-Type of a client file by its extension; "application/octet-stream" for any other.
QString webClientContentType(const QString &path);

} // namespace http_request_processor_impl
