// Measures the HTTP server kit on one thread against nginx with one worker, both on 127.0.0.1 with keep-alive:
// wrk fetches a small file and a 10 MiB file over plain and TLS connections, and curl uploads 1 GiB as multipart
// form data, after which the kit's peak resident memory is read from /proc.
//
//   http_server_core_bench                 runs everything and prints a table
//   http_server_core_bench serve <root> <certificate> <key>
//                                          the kit's server alone (prints its port)

#include "http_multipart_part_device.h"
#include "http_request.h"
#include "http_request_body.h"
#include "http_request_context.h"
#include "http_response.h"
#include "http_server.h"
#include "ssl_certificate_factory.h"
#include "tcp_listener.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// VmHWM is the largest resident set the process has had since it started. It does not fall when
// memory is released, so readings before and after an upload differ only if the upload raised the
// peak. "?" stands for a status file that cannot be opened or a missing entry.
QByteArray peakResidentKib()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The label with its colon is six characters, so "VmHWM:   51200 kB" comes back as "51200
        // kB", unit included.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    }
    return "?";
}

// Runs in the child process that compare() starts. When the certificate or the listener fails it
// returns 1 without printing anything, and the parent takes that as a failed start.
int serve(const QString &root, const QString &certificatePath, const QString &keyPath)
{
    const SslCertificate certificate = SslCertificateFactory::createFromFile(certificatePath, keyPath, {}, nullptr);
    if (certificate.isNull())
        return 1;
    // Port 0 lets the system pick a free port, which is known only from serverPort() afterwards.
    // compare() sends both http and https requests to this one port.
    TcpListener listener(HostPort("127.0.0.1", 0), certificate.certificate(), certificate.privateKey(), nullptr);
    if (!listener.isListening())
        return 1;
    HttpServer server;
    // The cast matters: 4 << 30 does not fit into an int. 4 GiB leaves ample room for the 1 GiB
    // upload and its multipart framing.
    server.setMaxRequestBodySize(qint64(4) << 30);
    server.setMaxConnectionsPerPeer(10000);
    QObject::connect(&listener, &TcpListener::newHttpConnection, &server, &HttpServer::handleIncomingConnection);
    // root is held by reference, so no request may be handled after serve() returns; exec() below
    // keeps it alive meanwhile.
    QObject::connect(&server, &HttpServer::httpRequest, &server, [&root](HttpRequestContext *ctx) {
        HttpResponse *response = ctx->response();
        const QString path = ctx->request()->path();
        if (path == "/upload") {
            QByteArray sizes;
            // The number of parts is not asked for: indexes are tried from 0 until partDevice()
            // gives null. Each device is owned and freed here. The bench's single part yields
            // "1073741824" and a newline.
            for (int i = 0;; ++i) {
                std::unique_ptr<HttpMultipartPartDevice> part(ctx->request()->body()->partDevice(i));
                if (!part)
                    break;
                sizes += QByteArray::number(part->size()) + '\n';
            }
            response->send(sizes);
        } else if (path == "/peak") {
            response->send(peakResidentKib());
        } else {
            auto *file = new QFile(root + path);
            // The ".." test comes first, so such a path is never opened. On refusal the file is
            // deleted here; otherwise it is handed to the response as its body and not touched
            // again.
            if (path.contains("..") || !file->open(QIODevice::ReadOnly)) {
                delete file;
                response->send(HttpResponseStatusCode(404));
                return;
            }
            response->setContentType("application/octet-stream");
            response->setMessageBody(file);
        }
    });
    std::printf("%d\n", listener.serverPort());
    // Under compare() stdout is a pipe and therefore buffered. Without the flush the port would
    // sit in the buffer while exec() runs, and the parent would give up waiting.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// nginx needs its port numbers in the configuration before it starts. The probe closes on return,
// which frees the port for nginx to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Blocks until the tool ends or the time is up. Error output is appended to normal output, so a
// tool's complaint reaches whoever parses or prints the result.
QByteArray runTool(const QString &program, const QStringList &arguments, int timeoutMsec = 600000)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(timeoutMsec);
    return process.readAllStandardOutput() + process.readAllStandardError();
}

struct WrkResult
{
    double requestsPerSecond = 0;
    double megabytesPerSecond = 0;
};

// Loads the URL for five seconds from one thread. A figure missing from the output stays 0, and
// the comparison goes on.
WrkResult wrk(const QString &url, int connections)
{
    const QByteArray out = runTool("wrk", {"-t1", "-c" + QString::number(connections), "-d5s", url});
    WrkResult result;
    const QRegularExpressionMatch requests = QRegularExpression("Requests/sec:\\s+([0-9.]+)").match(QString::fromLatin1(out));
    const QRegularExpressionMatch transfer =
        QRegularExpression("Transfer/sec:\\s+([0-9.]+)([KMG]?B)").match(QString::fromLatin1(out));
    if (requests.hasMatch())
        result.requestsPerSecond = requests.captured(1).toDouble();
    if (transfer.hasMatch()) {
        const QString unit = transfer.captured(2);
        // A megabyte here is 1024 * 1024 bytes: "1.50GB" becomes 1536, "512.00KB" becomes 0.5, and
        // a bare "B" is divided by 1048576.
        const double scale = unit == "GB" ? 1024 : unit == "MB" ? 1 : unit == "KB" ? 1.0 / 1024 : 1.0 / 1048576;
        result.megabytesPerSecond = transfer.captured(1).toDouble() * scale;
    }
    if (!requests.hasMatch())
        std::fprintf(stderr, "wrk gave no figures for %s:\n%s\n", qPrintable(url), out.constData());
    return result;
}

int compare()
{
    QTemporaryDir dir;
    // nginx's worker may run as another user (when started by root): the files must be readable for it.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther
                                          | QFile::ReadGroup | QFile::ExeGroup);
    const QString root = dir.filePath("www");
    QDir().mkpath(root);
    QFile small(root + "/small.txt");
    small.open(QIODevice::WriteOnly);
    small.write(QByteArray(612, 'x'));
    small.close();
    QFile large(root + "/large.bin");
    large.open(QIODevice::WriteOnly);
    large.write(QByteArray(10 * 1024 * 1024, 'y'));
    large.close();
    const QString certificate = dir.filePath("server.pem");
    const QString key = dir.filePath("server.key");
    // Self-signed, with an unencrypted key, so neither server asks for a passphrase. Both load the
    // same pair, which keeps the TLS work comparable.
    runTool("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj",
                        "/CN=127.0.0.1", "-days", "2", "-keyout", key, "-out", certificate});

    QProcess kit;
    // The same executable runs again in its serve mode. As a separate process its peak memory
    // excludes that of this one.
    kit.start(QCoreApplication::applicationFilePath(), {"serve", root, certificate, key});
    if (!kit.waitForReadyRead(10000))
        return 1;
    const quint16 kitPort = kit.readLine().trimmed().toUShort();

    const quint16 nginxPlain = freePort();
    const quint16 nginxTls = freePort();
    QDir().mkpath(dir.filePath("nginx/logs"));
    QFile config(dir.filePath("nginx/nginx.conf"));
    config.open(QIODevice::WriteOnly);
    // The temporary stream flushes at the end of the statement, before close(). "daemon off" keeps
    // nginx a direct child, so terminate() reaches it. The high keepalive_requests stops nginx
    // from closing connections during a run, and the temp paths keep its files inside the
    // temporary folder.
    QTextStream(&config) << "worker_processes 1;\ndaemon off;\npid " << dir.filePath("nginx/nginx.pid") << ";\n"
                         << "error_log " << dir.filePath("nginx/logs/error.log") << ";\n"
                         << "events { worker_connections 1024; }\n"
                         << "http {\n access_log off;\n keepalive_requests 1000000;\n default_type application/octet-stream;\n"
                         << " client_body_temp_path " << dir.filePath("nginx/body") << ";\n"
                         << " proxy_temp_path " << dir.filePath("nginx/proxy") << ";\n"
                         << " fastcgi_temp_path " << dir.filePath("nginx/fastcgi") << ";\n"
                         << " uwsgi_temp_path " << dir.filePath("nginx/uwsgi") << ";\n"
                         << " scgi_temp_path " << dir.filePath("nginx/scgi") << ";\n"
                         << " server {\n  listen 127.0.0.1:" << nginxPlain << ";\n  listen 127.0.0.1:" << nginxTls
                         << " ssl;\n  ssl_certificate " << certificate << ";\n  ssl_certificate_key " << key << ";\n"
                         << "  root " << root << ";\n }\n}\n";
    config.close();
    QProcess nginx;
    nginx.start("/usr/sbin/nginx", {"-p", dir.filePath("nginx"), "-c", config.fileName(), "-e",
                                    dir.filePath("nginx/logs/error.log")});
    nginx.waitForStarted();
    // waitForStarted() only says that the process exists; the pause gives nginx time to bind its
    // ports before the first request.
    QProcess::execute("sleep", {"1"});

    std::printf("%-28s %12s %10s %12s %10s %8s\n", "case", "kit req/s", "kit MB/s", "nginx req/s", "nginx MB/s",
                "ratio");
    for (const bool tls : {false, true}) {
        for (const char *file : {"/small.txt", "/large.bin"}) {
            const int connections = QByteArray(file) == "/small.txt" ? 10 : 4;
            const QString scheme = tls ? "https" : "http";
            // Both must really serve the file before their speed means anything.
            for (const quint16 port : {kitPort, tls ? nginxTls : nginxPlain}) {
                // The body is discarded and curl prints status and size, "200 612" for the small
                // file. -k accepts the self-signed certificate.
                const QByteArray status = runTool("curl", {"-sS", "-k", "-o", "/dev/null", "-w", "%{http_code} %{size_download}",
                                                           QString("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(file)});
                if (!status.startsWith("200 ")) {
                    std::fprintf(stderr, "port %d answers %s with %s\n", port, file, status.constData());
                    return 1;
                }
            }
            // The servers are loaded one after the other, so they do not compete for the
            // processor.
            const WrkResult ours =
                wrk(QString("%1://127.0.0.1:%2%3").arg(scheme).arg(kitPort).arg(file), connections);
            const WrkResult theirs =
                wrk(QString("%1://127.0.0.1:%2%3").arg(scheme).arg(tls ? nginxTls : nginxPlain).arg(file), connections);
            // The ratio is kit over nginx: 30000 against 40000 requests gives 0.75. It is 0 when
            // nginx has no figure.
            std::printf("%-28s %12.0f %10.1f %12.0f %10.1f %8.2f\n",
                        qPrintable(QString("%1 %2 (c=%3)").arg(tls ? "TLS" : "plain", file).arg(connections)),
                        ours.requestsPerSecond, ours.megabytesPerSecond, theirs.requestsPerSecond,
                        theirs.megabytesPerSecond,
                        theirs.requestsPerSecond > 0 ? ours.requestsPerSecond / theirs.requestsPerSecond : 0.0);
            std::fflush(stdout);
        }
    }
    nginx.terminate();
    nginx.waitForFinished(5000);

    // 1 GiB of upload from a sparse file: the kit streams it to a temporary file.
    const QString sparse = dir.filePath("upload.bin");
    QFile upload(sparse);
    upload.open(QIODevice::WriteOnly);
    upload.resize(qint64(1) << 30);
    upload.close();
    // This peak already includes the downloads above, since the same kit process served them.
    const QString before = QString::fromLatin1(runTool("curl", {"-sS", QString("http://127.0.0.1:%1/peak").arg(kitPort)}));
    QElapsedTimer timer;
    timer.start();
    // The empty "Expect:" header stops curl from asking for a 100 Continue reply first, so that
    // wait is not part of the measured time.
    const QByteArray sizes = runTool("curl", {"-sS", "-H", "Expect:", "-F", "f=@" + sparse,
                                              QString("http://127.0.0.1:%1/upload").arg(kitPort)});
    const double seconds = timer.elapsed() / 1000.0;
    const QString after = QString::fromLatin1(runTool("curl", {"-sS", QString("http://127.0.0.1:%1/peak").arg(kitPort)}));
    std::printf("1 GiB multipart upload (plain): part size %s, %.1f s (%.0f MB/s), kit peak RSS before %s, after %s\n",
                sizes.trimmed().constData(), seconds, 1024 / seconds, qPrintable(before), qPrintable(after));
    kit.kill();
    kit.waitForFinished(5000);
    return 0;
}

} // namespace

// Five arguments are the program name, "serve" and three paths; any other command line runs the
// comparison.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments.at(1) == "serve")
        return serve(arguments.at(2), arguments.at(3), arguments.at(4));
    return compare();
}
