/*
 * Exercises the serving of the browser client's files, both from the embedded archive and from a
 * web root folder on disk. The helper serve runs one request through serveWebClientRequest and
 * flattens the response into an Answer, which the tests compare field by field. An empty web root
 * selects the archive behind WebClientSources, a set one the folder. Three outcomes are told
 * apart: a path that is left to others, a 404, and a file with its content type and security
 * headers.
 */
#include "web_client/web_client_files.h"
#include "web_client/web_client_sources.h"

#include "http_request.h"
#include "http_response.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace http_request_processor_impl;

namespace {

// A request that is nothing but its path: the client files look at nothing else.
class PathOnlyRequest : public HttpRequest
{
public:
    explicit PathOnlyRequest(const QString &path) : m_path(path) {}

    // With no socket the request does not count as one over TLS, which is why the
    // Strict-Transport-Security part of the expected headers is empty.
    QTcpSocket *tcpSocket() const override { return nullptr; }
    HttpRequestMethod method() const override { return HttpRequestMethod::Get; }
    QString path() const override { return m_path; }
    QString target() const override { return m_path; }
    HttpHeaders headers() const override { return {}; }
    HttpQueryItems queryItems() const override { return {}; }
    HttpCookies cookies() const override { return {}; }
    HttpRequestBody *body() const override { return nullptr; }
    QByteArray protocolVersion() const override { return QByteArrayLiteral("HTTP/1.1"); }

private:
    QString m_path;
};

// The defaults stand for a request that nobody answered; serve overwrites them with what the
// response holds after the call.
struct Answer
{
    bool served = false;
    // Exactly one for an answered request and none for one left alone: a second signal would
    // announce the same response twice.
    int readySignals = 0;
    int status = 0;
    QString contentType;
    QString nosniff;
    // The pages' security headers, in one line.
    QString security;
    QByteArray body;
};

// Runs one request to its end without an event loop, so what it reports is what the response held
// when serveWebClientRequest returned.
Answer serve(const QString &path, const QString &webRootDir, WebClientSources *sources)
{
    PathOnlyRequest request(path);
    HttpResponse response;
    // Has to watch before the call, since the response may become ready inside it and a spy made
    // later would miss the signal.
    QSignalSpy ready(&response, &HttpResponse::responseReady);
    Answer answer;
    answer.served = serveWebClientRequest(&request, &response, webRootDir, sources);
    answer.readySignals = int(ready.count());
    answer.status = response.statusCode().value();
    answer.contentType = response.headers().contentType();
    answer.nosniff = response.headers().header(QStringLiteral("X-Content-Type-Options"));
    // Each header adds its value and a bar, so one that is not set still leaves its bar: the
    // expected "...|DENY|no-referrer||" ends in two because the fourth value is empty.
    for (const char *name : {"Content-Security-Policy", "X-Frame-Options", "Referrer-Policy", "Strict-Transport-Security"})
        answer.security += response.headers().header(QLatin1String(name)) + QLatin1Char('|');
    if (QIODevice *body = response.messageBody()) {
        // The device's position may stand wherever writing left it; reading starts from the first
        // byte regardless.
        body->seek(0);
        answer.body = body->readAll();
    }
    return answer;
}

// Reads a client file from the source tree, the reference for what the archive must deliver. A
// file that cannot be opened gives empty bytes, so a caller should rule those out before
// comparing.
QByteArray sourceFile(const QString &name)
{
    QFile file(QStringLiteral(TESMAR_TEST_DATA_DIR "/../web_client/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure too. The file is closed on return, so its bytes are on disk
// before the caller goes on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Compares the served bytes with the source files themselves, so an archive packed from older
// sources fails. "/" and "/index.html" must deliver the same page.
TEST(WebClientFiles, EmbeddedArchiveServesEveryClientFileWithItsType)
{
    struct Case
    {
        const char *path;
        const char *source;
        const char *contentType;
    };
    const Case cases[] = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/index.html", "index.html", "text/html; charset=utf-8"},
        {"/app.js", "app.js", "text/javascript; charset=utf-8"},
        {"/style.css", "style.css", "text/css; charset=utf-8"},
        {"/favicon.ico", "favicon.ico", "image/x-icon"},
    };
    WebClientSources sources;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QByteArray expected = sourceFile(QString::fromLatin1(c.source));
        // Without this, an unreadable source file could match an empty body.
        ASSERT_FALSE(expected.isEmpty());
        const Answer answer = serve(QString::fromLatin1(c.path), QString(), &sources);
        EXPECT_TRUE(answer.served);
        EXPECT_EQ(answer.readySignals, 1);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, QString::fromLatin1(c.contentType));
        EXPECT_EQ(answer.nosniff, QStringLiteral("nosniff"));
        // Strict-Transport-Security only over TLS, which this request has not.
        EXPECT_EQ(answer.security, QStringLiteral("default-src 'self'; frame-ancestors 'none'|DENY|no-referrer||"));
        EXPECT_EQ(answer.body, expected);
    }
}

// For such a path serveWebClientRequest returns false and leaves the response untouched, so that
// the caller can still answer it in another way.
TEST(WebClientFiles, PathsThatAreNoClientFileAreLeftUnanswered)
{
    WebClientSources sources;
    // Near misses: "/my page.html" has a known ending but a blank in its name, and "/app.jsx"
    // starts like a client path but goes on after the ending.
    for (const char *path : {"/readme.txt", "/index", "/my page.html", "/tesmar_web_client/", "", "/app.jsx"}) {
        SCOPED_TRACE(path);
        const Answer answer = serve(QString::fromLatin1(path), QString(), &sources);
        EXPECT_FALSE(answer.served);
        EXPECT_EQ(answer.readySignals, 0);
        EXPECT_TRUE(answer.contentType.isNull());
        EXPECT_TRUE(answer.body.isEmpty());
    }
    // The unescaped dot of the pattern: "/foohtml" is a client path, looked up and missing.
    EXPECT_TRUE(serve(QStringLiteral("/foohtml"), QString(), &sources).served);
}

// A path of the client's form is answered even when the archive has no such file: it is served,
// with status 404.
TEST(WebClientFiles, MissingEmbeddedFileIsPlainText404)
{
    WebClientSources sources;
    const Answer answer = serve(QStringLiteral("/<b>missing</b>.js"), QString(), &sources);
    EXPECT_TRUE(answer.served);
    EXPECT_EQ(answer.readySignals, 1);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.contentType, QStringLiteral("text/plain; charset=utf-8"));
    EXPECT_EQ(answer.nosniff, QStringLiteral("nosniff"));
    // The path is echoed unescaped, which goes with the text/plain type and the nosniff header
    // checked above: a browser shows the tags as text. The web root's 404 is an HTML page and
    // escapes it.
    EXPECT_EQ(answer.body, QByteArray("Resource not found: /<b>missing</b>.js"));
}

// One WebClientSources object goes through a missing, a broken and a good archive. A failed
// attempt must not be remembered, or the last lookup would stay empty.
TEST(WebClientFiles, UnreadableArchiveIsTriedAgainByTheNextRequest)
{
    QTemporaryDir dir;
    const QString archivePath = dir.filePath(QStringLiteral("client.zip"));
    WebClientSources sources(archivePath, nullptr);
    EXPECT_TRUE(sources.fileContent(QStringLiteral("/index.html")).isEmpty()); // no file yet
    // The bytes open with the signature of a ZIP entry, so a look at the first four bytes alone
    // would take the file for an archive; the failure comes only from reading on.
    ASSERT_TRUE(writeFile(archivePath, QByteArray("PK\x03\x04 not really an archive")));
    EXPECT_TRUE(sources.fileContent(QStringLiteral("/index.html")).isEmpty());
    EXPECT_FALSE(sources.isExtracted());

    // QFile::copy does not overwrite an existing file, so the broken archive has to go first.
    ASSERT_TRUE(QFile::remove(archivePath));
    ASSERT_TRUE(QFile::copy(WebClientSources::kEmbeddedArchivePath, archivePath));
    EXPECT_EQ(sources.fileContent(QStringLiteral("/index.html")), sourceFile(QStringLiteral("index.html")));
    // Folder entries are no files.
    EXPECT_TRUE(sources.fileContent(QStringLiteral("/")).isEmpty());
}

// A web root with a file outside it, links in and out, and a folder whose name looks like a page.
class WebClientWebRoot : public ::testing::Test
{
protected:
    // Builds the tree anew for each test. A fatal failure here keeps the test body from running,
    // so the tests can rely on all of the files and links being there.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QDir top(m_dir.path());
        ASSERT_TRUE(top.mkpath(QStringLiteral("root/sub")));
        // A folder with a page's ending passes a check of the path, so only a look at the kind of
        // entry on disk can refuse it.
        ASSERT_TRUE(top.mkpath(QStringLiteral("root/folder.html")));
        m_root = m_dir.filePath(QStringLiteral("root"));
        ASSERT_TRUE(writeFile(m_root + QStringLiteral("/index.html"), "<p>home</p>"));
        ASSERT_TRUE(writeFile(m_root + QStringLiteral("/sub/app.js"), "let x = 1;"));
        ASSERT_TRUE(writeFile(m_dir.filePath(QStringLiteral("secret.html")), "outside"));
        // The link itself lies under the root and its target does not: only resolving it before
        // the comparison with the root reveals that.
        ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("secret.html")), m_root + QStringLiteral("/out.html")));
        ASSERT_TRUE(QFile::link(m_root + QStringLiteral("/sub/app.js"), m_root + QStringLiteral("/in.js")));
    }

    QTemporaryDir m_dir;
    QString m_root;
    // Must never be touched while a web root is set.
    WebClientSources m_sources{QStringLiteral("/nonexistent/archive.zip"), nullptr};
};

TEST_F(WebClientWebRoot, FilesUnderTheRootAreServedWithTheirType)
{
    struct Case
    {
        const char *path;
        QByteArray body;
        const char *contentType;
    };
    const Case cases[] = {
        {"/", "<p>home</p>", "text/html; charset=utf-8"},
        {"/sub/app.js", "let x = 1;", "text/javascript; charset=utf-8"},
        {"/in.js", "let x = 1;", "text/javascript; charset=utf-8"}, // a link that stays inside
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // The root is given with and without a trailing slash; the check that a file lies inside
        // must come out the same for both.
        for (const QString &root : {m_root, m_root + QLatin1Char('/')}) {
            const Answer answer = serve(QString::fromLatin1(c.path), root, &m_sources);
            EXPECT_TRUE(answer.served);
            EXPECT_EQ(answer.readySignals, 1);
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.body, c.body);
            EXPECT_EQ(answer.contentType, QString::fromLatin1(c.contentType));
            EXPECT_EQ(answer.nosniff, QStringLiteral("nosniff"));
        }
    }
    EXPECT_FALSE(m_sources.isExtracted());
}

// Unlike a 404 from the archive, this one is an HTML page. It names the requested path, never the
// folder on disk.
TEST_F(WebClientWebRoot, PathsLeavingTheRootOrMissingAre404WithoutPathsOnDisk)
{
    const char *paths[] = {
        "/../secret.html",     // a step up
        "/sub/../index.html",  // a step up that would stay inside is refused all the same
        "//index.html",        // an empty segment
        "/sub//app.js",
        "/out.html",           // a link out of the root
        "/folder.html",        // not a regular file
        "/missing.css",
        "/<i>x</i>.html",
    };
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        const Answer answer = serve(QString::fromLatin1(path), m_root, &m_sources);
        EXPECT_TRUE(answer.served);
        EXPECT_EQ(answer.readySignals, 1);
        EXPECT_EQ(answer.status, 404);
        EXPECT_EQ(answer.contentType, QStringLiteral("text/html; charset=utf-8"));
        EXPECT_EQ(answer.nosniff, QStringLiteral("nosniff"));
        // Escaping changes only the last path, where "/<i>x</i>.html" becomes
        // "/&lt;i&gt;x&lt;/i&gt;.html"; the others hold nothing to escape.
        EXPECT_EQ(answer.body, htmlPage(QStringLiteral("Resource not found: ") + QString::fromLatin1(path).toHtmlEscaped()));
        EXPECT_FALSE(answer.body.contains(m_dir.path().toUtf8()));
    }
    // htmlPage inserts its text as it stands: "&amp;" is not escaped a second time, so escaping is
    // up to the caller.
    EXPECT_EQ(htmlPage(QStringLiteral("a&amp;b")), QByteArray("<html>\r\n<body>\r\na&amp;b\r\n</body>\r\n</html>\r\n"));
}

// The root folder itself does not exist here; that too ends in a 404 that does not show where the
// folder was looked for.
TEST_F(WebClientWebRoot, MissingWebRootAnswers404)
{
    const Answer answer = serve(QStringLiteral("/index.html"), m_dir.filePath(QStringLiteral("none")), &m_sources);
    EXPECT_EQ(answer.status, 404);
    EXPECT_FALSE(answer.body.contains(m_dir.path().toUtf8()));
}

} // namespace
