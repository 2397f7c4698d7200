#include "web_client/web_client_files.h"

#include "web_client/web_client_sources.h"

#include "file_util.h"
#include "http_request.h"
#include "http_request_context.h"
#include "http_response.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslSocket>

namespace http_request_processor_impl {

namespace {

// The dots are not escaped: they stand for any character, so "/foohtml" is a client path too.
const QRegularExpression &webClientPathPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^/$|^\\S+.html$|^\\S+.js$|^\\S+.css$|^\\S+.ico$|^\\S+.svg$|^\\S+.png$"));
    return pattern;
}

// What the client's pages may do, and who may show them. The client loads its scripts, style sheet and icon
// from this server and talks to it by fetch and its event WebSocket, which 'self' covers (it takes in the ws:
// and wss: forms of the page's own address); it has no inline script or style, no data: or blob: address and
// no frame. No other site may frame the pages (a click under a disguise would be the user's click), and a link
// the user follows in a message does not tell its target where the user reads it.
void setPageSecurityHeaders(const HttpRequest *request, HttpResponse *response)
{
    HttpHeaders &headers = response->headers();
    headers.setHeader(QStringLiteral("Content-Security-Policy"),
                      QStringLiteral("default-src 'self'; frame-ancestors 'none'"));
    headers.setHeader(QStringLiteral("X-Frame-Options"), QStringLiteral("DENY"));
    headers.setHeader(QStringLiteral("Referrer-Policy"), QStringLiteral("no-referrer"));
    // Only an answer over TLS may tell the browser to keep to TLS; over plain HTTP anyone could say it.
    auto *sslSocket = qobject_cast<QSslSocket *>(request->tcpSocket());
    if (sslSocket && sslSocket->isEncrypted())
        headers.setHeader(QStringLiteral("Strict-Transport-Security"), QStringLiteral("max-age=31536000"));
}

void setCommonHeaders(HttpResponse *response, const QString &contentType)
{
    response->setContentType(contentType);
    response->headers().setHeader(QStringLiteral("X-Content-Type-Options"), QStringLiteral("nosniff"));
}

void sendHtmlPage(HttpResponse *response, int statusCode, const QString &text)
{
    setCommonHeaders(response, QStringLiteral("text/html; charset=utf-8"));
    response->setStatusCode(HttpResponseStatusCode(statusCode));
    response->send(htmlPage(text));
}

void sendNotFoundPage(HttpResponse *response, const QString &path)
{
    sendHtmlPage(response, 404, QStringLiteral("Resource not found: ") + path.toHtmlEscaped());
}

// Every segment between the slashes must name something: no empty segment (a doubled or trailing slash) and
// no step up.
bool hasOnlyNamedSegments(const QString &path)
{
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".."))
            return false;
    }
    return path.startsWith(QLatin1Char('/'));
}

bool liesUnder(const QString &canonicalFile, const QString &canonicalRoot)
{
    if (canonicalFile.isEmpty() || canonicalRoot.isEmpty())
        return false;
    const QString rootWithSlash =
        canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/');
    return canonicalFile.startsWith(rootWithSlash);
}

} // namespace

bool serveWebClientRequest(HttpRequestContext *ctx, const QString &webRootDir, WebClientSources *sources)
{
    return serveWebClientRequest(ctx->request(), ctx->response(), webRootDir, sources);
}

bool serveWebClientRequest(HttpRequest *request, HttpResponse *response, const QString &webRootDir,
                           WebClientSources *sources)
{
    QString path = request->path();
    if (!webClientPathPattern().match(path).hasMatch())
        return false;
    if (path == QLatin1String("/"))
        path = QStringLiteral("/index.html");
    setPageSecurityHeaders(request, response);

    if (!webRootDir.isEmpty()) {
        serveFileFromWebRoot(path, response, webRootDir);
        return true;
    }

    const QByteArray content = sources->fileContent(path);
    if (content.isEmpty()) {
        setCommonHeaders(response, QStringLiteral("text/plain; charset=utf-8"));
        response->setStatusCode(HttpResponseStatusCode(404));
        response->send(QString(QStringLiteral("Resource not found: ") + path).toUtf8());
        return true;
    }
    setCommonHeaders(response, webClientContentType(path));
    response->setStatusCode(HttpResponseStatusCode(200));
    response->send(content);
    return true;
}

void serveFileFromWebRoot(const QString &path, HttpResponse *response, const QString &webRootDir)
{
    if (!hasOnlyNamedSegments(path)) {
        sendNotFoundPage(response, path);
        return;
    }
    const QFileInfo file(webRootDir + QLatin1Char('/') + path);
    const QString canonicalRoot = QFileInfo(webRootDir).canonicalFilePath();
    if (!file.isFile() || !liesUnder(file.canonicalFilePath(), canonicalRoot)) {
        sendNotFoundPage(response, path);
        return;
    }
    QByteArray content;
    if (!FileUtil::readAll(file.canonicalFilePath(), &content)) {
        sendHtmlPage(response, 500, QStringLiteral("Cannot read file: ") + path.toHtmlEscaped());
        return;
    }
    setCommonHeaders(response, webClientContentType(path));
    response->setStatusCode(HttpResponseStatusCode(200));
    response->send(content);
}

QByteArray htmlPage(const QString &text)
{
    return QString(QStringLiteral("<html>\r\n<body>\r\n") + text + QStringLiteral("\r\n</body>\r\n</html>\r\n"))
        .toUtf8();
}

QString webClientContentType(const QString &path)
{
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral(".html"), QStringLiteral("text/html; charset=utf-8")},
        {QStringLiteral(".js"), QStringLiteral("text/javascript; charset=utf-8")},
        {QStringLiteral(".css"), QStringLiteral("text/css; charset=utf-8")},
        {QStringLiteral(".ico"), QStringLiteral("image/x-icon")},
        {QStringLiteral(".svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral(".png"), QStringLiteral("image/png")},
    };
    for (const auto &[extension, type] : types) {
        if (path.endsWith(extension))
            return type;
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace http_request_processor_impl
