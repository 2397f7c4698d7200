// Full TLS handshakes per second through TcpListener on 127.0.0.1: a client connects, completes the handshake
// and sends one frame; an iteration ends when the listener hands the socket over as a framed connection.
// Client and server share one thread and its event loop, so the figure includes both sides' work.
#include "data_frame.h"
#include "tcp_listener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A default-constructed value, with a null certificate, stands for failure; runHandshakes tests
// for that before it listens.
struct ServerIdentity
{
    QSslCertificate certificate;
    QSslKey key;
};

// A self-signed certificate and its key, made by the openssl command: an EC key on P-384, or an RSA key of 4,096
// bits as the server program's own certificate has.
ServerIdentity makeIdentity(QSsl::KeyAlgorithm algorithm)
{
    // The directory and the files in it are removed when this function returns, so both must be
    // read into memory before then.
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("server.key"));
    const QString certificatePath = dir.filePath(QStringLiteral("server.pem"));
    // These words directly follow -newkey on the command line; the EC form needs the extra
    // -pkeyopt pair to name its curve.
    const QStringList key = algorithm == QSsl::Ec
        ? QStringList{QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:secp384r1")}
        : QStringList{QStringLiteral("rsa:4096")};
    QProcess openssl;
    // With -nodes the key file is written unencrypted, so it can be loaded below without a
    // passphrase.
    openssl.start(QStringLiteral("openssl"),
                  QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey")} + key
                      + QStringList{QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"),
                                    keyPath, QStringLiteral("-out"), certificatePath});
    // The wait has no time limit because generating a large RSA key can take long. It also returns
    // false when the openssl program could not be started.
    if (!openssl.waitForFinished(-1) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return ServerIdentity();
    QFile keyFile(keyPath);
    QFile certificateFile(certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        return ServerIdentity();
    return {QSslCertificate(certificateFile.readAll(), QSsl::Pem),
            QSslKey(keyFile.readAll(), algorithm, QSsl::Pem, QSsl::PrivateKey)};
}

// Each key is made on first use and kept for the life of the process, so repeated runs and both
// arguments share it and generation stays outside the timed loop. A failed attempt is kept too:
// later calls get the same null identity.
const ServerIdentity &identity(QSsl::KeyAlgorithm algorithm)
{
    if (algorithm == QSsl::Ec) {
        static const ServerIdentity ec = makeIdentity(QSsl::Ec);
        return ec;
    }
    static const ServerIdentity rsa = makeIdentity(QSsl::Rsa);
    return rsa;
}

void runHandshakes(benchmark::State &state, QSsl::KeyAlgorithm algorithm)
{
    const ServerIdentity &server = identity(algorithm);
    if (server.certificate.isNull()) {
        state.SkipWithError("cannot generate the server certificate");
        return;
    }
    TcpListener listener(HostPort("127.0.0.1", 0), server.certificate, server.key, nullptr);
    if (!listener.isListening()) {
        state.SkipWithError("cannot listen");
        return;
    }
    const int parallel = int(state.range(0));
    const QByteArray frame = DataFrame(QByteArray(64, 'x')).toByteArray();
    QEventLoop loop;
    int handedOver = 0;
    // The socket is still in use by the code emitting the signal, so it is released with
    // deleteLater instead of being deleted here.
    QObject::connect(&listener, &TcpListener::newDataFrameConnection, &loop, [&](QTcpSocket *socket) {
        socket->deleteLater();
        if (++handedOver == parallel)
            loop.quit();
    });

    qint64 failures = 0;
    for (auto _ : state) {
        handedOver = 0;
        // The clients belong to one iteration; they are destroyed at its end, so closing them is
        // part of the measured time.
        std::vector<std::unique_ptr<QSslSocket>> clients;
        clients.reserve(size_t(parallel));
        for (int i = 0; i < parallel; ++i) {
            auto client = std::make_unique<QSslSocket>();
            // The certificate is self-signed: with verification on, the client would drop the
            // connection and never emit encrypted.
            client->setPeerVerifyMode(QSslSocket::VerifyNone);
            QObject::connect(client.get(), &QSslSocket::encrypted, client.get(),
                             [socket = client.get(), &frame] { socket->write(frame); });
            // This only starts the connection. Nothing advances until loop.exec(), so with 16
            // clients the handshakes overlap.
            client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
            clients.push_back(std::move(client));
        }
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        if (handedOver != parallel)
            ++failures;
    }
    // Sockets from the last iteration may still await deletion with no loop left to run it; this
    // deletes them while the listener still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (failures > 0)
        state.SkipWithError("handshakes did not complete");
    // One iteration counts as several handshakes: 10 iterations with 16 clients give 160 items.
    state.SetItemsProcessed(state.iterations() * parallel);
    state.SetLabel("items/s = handshakes/s");
}

void BM_TlsHandshakeEcdsaP384(benchmark::State &state)
{
    runHandshakes(state, QSsl::Ec);
}

void BM_TlsHandshakeRsa4096(benchmark::State &state)
{
    runHandshakes(state, QSsl::Rsa);
}

// The time shown is for a whole batch, so with 16 clients it covers 16 handshakes; the rate is
// taken from wall-clock time, not CPU time.
BENCHMARK(BM_TlsHandshakeEcdsaP384)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TlsHandshakeRsa4096)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
