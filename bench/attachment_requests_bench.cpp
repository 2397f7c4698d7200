// A 100 MiB attachment through the attachment request handlers as a client drives them: over a real TLS connection
// of the framed protocol on 127.0.0.1, each request through the processor's session lookup and permission check,
// its handler and the attachment file storage, and its answer back to the client. Client and server share the
// process and its main thread, as in the tests; the socket workers run on their own threads.
//
// BM_Upload/window: 100 AppendAttachmentChunkRequests of 1 MiB with up to `window` chunks in flight (1: each
// chunk waits for the answer to the one before). The new attachment and its checksum are made with the clock
// stopped, and so is the server's checksum verification after the last chunk, whose outcome is checked.
// BM_Download/window: 100 AttachmentChunkRequests of 1 MiB from the verified file, compared with the original.
// BM_CopyWithCp: cp of a 100 MiB file to a new name, process start included. The ratios to this time are the
// figures that count.
#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_chunk_request.h"
#include "attachment_chunk_response.h"
#include "attachment_engine.h"
#include "bench_support.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "data_frame.h"
#include "data_frame_buffer.h"
#include "engine.h"
#include "engine_population.h"
#include "network_message_processor.h"
#include "set_attachment_file_checksum_request.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "text_message_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>

using namespace client_server_protocol;

namespace {

constexpr qint64 kChunkSize = 1024 * 1024;
constexpr int kChunkCount = 100;
constexpr qint64 kFileSize = kChunkSize * kChunkCount;

// Runs the event loop until the predicate holds; false after a minute.
bool spinUntil(const std::function<bool()> &predicate)
{
    QDeadlineTimer deadline(60000);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// The client's side of the framed protocol: frames out, decoded responses in, events dropped.
class Client
{
public:
    explicit Client(quint16 port)
    {
        m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket, [this] { onReadyRead(); });
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    bool waitForEncrypted()
    {
        return spinUntil([this] { return m_socket.isEncrypted(); });
    }
    // The signature alone, as the first bytes of the first frame: the listener hands the socket over on them.
    void sendSignature()
    {
        m_socket.write(DataFrame::Signature, DataFrame::SignatureSize);
        m_isSignatureSent = true;
    }
    void send(const NetworkMessage &message)
    {
        const QByteArray frame = DataFrame(message.toByteArray(false)).toByteArray();
        // The first frame goes on after the signature that went ahead.
        m_socket.write(std::exchange(m_isSignatureSent, false) ? frame.sliced(DataFrame::SignatureSize) : frame);
    }

    // The responses received so far, taken over by the caller.
    std::vector<std::unique_ptr<Response>> takeResponses() { return std::exchange(m_responses, {}); }
    // Waits for at least one response.
    bool waitForResponses()
    {
        return spinUntil([this] { return !m_responses.empty(); });
    }

private:
    void onReadyRead()
    {
        m_inBuffer.append(m_socket.readAll());
        for (;;) {
            const DataFrame frame = DataFrame::readNextFrom(&m_inBuffer, DataFrame::MaxDataLength);
            if (frame.isNull())
                break;
            std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(frame.data()));
            if (message && message->isResponse())
                m_responses.emplace_back(static_cast<Response *>(message.release()));
        }
    }

    QSslSocket m_socket;
    DataFrameBuffer m_inBuffer;
    bool m_isSignatureSent = false;
    std::vector<std::unique_ptr<Response>> m_responses;
};

struct Fixture {
    bench_population::EngineDatabase database{QStringLiteral("bench.db")};
    Engine *engine = nullptr;
    ZureduDovado *server = nullptr;
    std::unique_ptr<Client> client;
    qint64 roomId = 0;
    QByteArray file;
    QByteArray checksum;
    QString sourcePath;
    quint32 nextRequestId = 1;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        const QString certificate = f->database.filePath(QStringLiteral("server.pem"));
        const QString key = f->database.filePath(QStringLiteral("server.key"));
        if (QProcess::execute(QStringLiteral("openssl"),
                              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                               QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                               QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1"),
                               QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate})
            != 0) {
            qFatal("openssl req failed");
        }
        const QList<qint64> users = f->database.addUsers(1, -1);
        f->roomId = f->database.addRoom(RoomType::Public, QStringLiteral("files"));
        f->database.relate(users.first(), f->roomId, true);
        f->engine = f->database.startEngine();
        f->engine->textMessageEngine()
            ->createTextMessageFromFields(users.first(), f->roomId, 0, TextMessageType::Regular,
                                          TextMarkupType::TextPlain, QString(), TextMessageProperties())
            .refusal()
            .log();
        ZureduDovadoConfig config;
        config.m_listenHostPort = HostPort(QStringLiteral("127.0.0.1"), 0);
        config.m_sslCertificateFileOptions = SslCertificateFileOptions(certificate, key, {});
        config.m_attachmentsDir = f->database.filePath(QStringLiteral("attachments"));
        f->server = new ZureduDovado(config, f->engine, nullptr);
        new NetworkMessageProcessor(f->server, f->server);
        f->server->restartTcpUdpListeners();

        UserSession *session = f->server->userSessionPool()->createUserSession(
            users.first(), UserSession::generateUserSessionId(), ClientType(ClientType::Windows), QString(), QString(),
            QByteArray(), false);
        TcpConnection *connection = nullptr;
        QObject::connect(f->server->tcpConnectionPool(), &TcpConnectionPool::connectionCreated, f->server,
                         [&connection](TcpConnection *created) { connection = created; });
        f->client = std::make_unique<Client>(f->server->listeningHostPort().port());
        if (!f->client->waitForEncrypted())
            qFatal("no TLS connection");
        // The listener hands the socket over once the first bytes show the framed protocol.
        f->client->sendSignature();
        if (!spinUntil([&connection] { return connection != nullptr; }))
            qFatal("no framed-protocol connection");
        connection->setUserSessionId(session->userSessionId());

        f->file = QByteArray(kFileSize, Qt::Uninitialized);
        for (qint64 i = 0; i < kFileSize; ++i)
            f->file[i] = char(i * 31 + i / 4099);
        f->checksum = QCryptographicHash::hash(f->file, QCryptographicHash::Sha1);
        f->sourcePath = f->database.filePath(QStringLiteral("source.bin"));
        QFile source(f->sourcePath);
        if (!source.open(QIODevice::WriteOnly) || source.write(f->file) != kFileSize)
            qFatal("cannot write the source file");
        source.close();
        Fixture *raw = f.get();
        bench_support::atExit([raw] {
            raw->client.reset();
            delete raw->server;
            bench_support::finishTurn();
        });
        return f;
    }();
    return *instance;
}

// Sends the requests that makeRequest gives for each chunk index, at most window unanswered at a time, and hands
// every answer to check; false when an answer did not come.
template <class MakeRequest, class Check>
bool exchangeChunks(Fixture &f, int window, MakeRequest makeRequest, Check check)
{
    int sent = 0;
    int answered = 0;
    while (answered < kChunkCount) {
        while (sent < kChunkCount && sent - answered < window)
            f.client->send(makeRequest(sent++));
        if (!f.client->waitForResponses())
            return false;
        for (const auto &response : f.client->takeResponses()) {
            check(*response);
            ++answered;
        }
    }
    return true;
}

template <class ResponseType>
std::unique_ptr<ResponseType> call(Fixture &f, const Request &request)
{
    f.client->send(request);
    if (!f.client->waitForResponses())
        return nullptr;
    auto responses = f.client->takeResponses();
    auto *typed = dynamic_cast<ResponseType *>(responses.front().get());
    if (!typed)
        return nullptr;
    responses.front().release();
    return std::unique_ptr<ResponseType>(typed);
}

// A new attachment of the latest message whose upload is open.
qint64 uploadingAttachment(Fixture &f)
{
    const auto created = call<CreateAttachmentResponse>(
        f,
        CreateAttachmentRequest(f.nextRequestId++, f.roomId, CreateAttachmentRequest::LatestTextMessageOfUser,
                                QStringLiteral("big.bin"), kFileSize));
    if (!created || created->attachment().isNull())
        return 0;
    const qint64 attachmentId = created->attachment().attachmentId();
    const auto checksum = call<SetAttachmentFileChecksumResponse>(
        f, SetAttachmentFileChecksumRequest(f.nextRequestId++, attachmentId, f.checksum));
    return checksum && checksum->error().errorCode() == 0 ? attachmentId : 0;
}

AttachmentState::Value verifiedState(Fixture &f, qint64 attachmentId)
{
    AttachmentEngine *attachments = f.engine->attachmentEngine();
    spinUntil([&] {
        return attachments->attachmentByAttachmentId(attachmentId).attachmentState()
            != AttachmentState::ChecksumVerificationOnServerSideInProgress;
    });
    return attachments->attachmentByAttachmentId(attachmentId).attachmentState().value();
}

bool upload(Fixture &f, qint64 attachmentId, int window)
{
    int failures = 0;
    const quint32 firstRequestId = f.nextRequestId;
    f.nextRequestId += kChunkCount;
    const bool complete = exchangeChunks(
        f, window,
        [&](int i) {
            return AppendAttachmentChunkRequest(firstRequestId + quint32(i), attachmentId, i * kChunkSize,
                                                f.file.mid(i * kChunkSize, kChunkSize));
        },
        [&failures](const Response &response) {
            const auto *chunk = dynamic_cast<const AppendAttachmentChunkResponse *>(&response);
            if (!chunk || chunk->chunkError().value() != AppendAttachmentChunkError::NoError)
                ++failures;
        });
    return complete && failures == 0;
}

void BM_Upload(benchmark::State &state)
{
    Fixture &f = fixture();
    const int window = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 attachmentId = uploadingAttachment(f);
        if (attachmentId == 0) {
            state.SkipWithError("the attachment was not created");
            break;
        }
        state.ResumeTiming();
        const bool uploaded = upload(f, attachmentId, window);
        state.PauseTiming();
        if (!uploaded || verifiedState(f, attachmentId) != AttachmentState::ReadyForDownloadFromServerToClient) {
            state.SkipWithError("the upload failed");
            break;
        }
        f.engine->attachmentEngine()->deleteAttachmentByAttachmentId(attachmentId);
        bench_support::finishTurn();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_Upload)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Download(benchmark::State &state)
{
    Fixture &f = fixture();
    const int window = int(state.range(0));
    const qint64 attachmentId = uploadingAttachment(f);
    if (attachmentId == 0 || !upload(f, attachmentId, 8)
        || verifiedState(f, attachmentId) != AttachmentState::ReadyForDownloadFromServerToClient) {
        state.SkipWithError("the upload failed");
        return;
    }
    QByteArray downloaded(kFileSize, Qt::Uninitialized);
    for (auto _ : state) {
        const quint32 firstRequestId = f.nextRequestId;
        f.nextRequestId += kChunkCount;
        qint64 bytes = 0;
        const bool complete = exchangeChunks(
            f, window,
            [&](int i) {
                return AttachmentChunkRequest(firstRequestId + quint32(i), attachmentId, i * kChunkSize,
                                              int(kChunkSize));
            },
            [&](const Response &response) {
                const auto *chunk = dynamic_cast<const AttachmentChunkResponse *>(&response);
                if (!chunk || chunk->error().errorCode() != 0 || chunk->offset() + chunk->data().size() > kFileSize)
                    return;
                memcpy(downloaded.data() + chunk->offset(), chunk->data().constData(), chunk->data().size());
                bytes += chunk->data().size();
            });
        if (!complete || bytes != kFileSize) {
            state.SkipWithError("the download failed");
            break;
        }
    }
    if (downloaded != f.file)
        state.SkipWithError("the downloaded file differs");
    state.SetBytesProcessed(state.iterations() * kFileSize);
    f.engine->attachmentEngine()->deleteAttachmentByAttachmentId(attachmentId);
    bench_support::finishTurn();
}
BENCHMARK(BM_Download)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyWithCp(benchmark::State &state)
{
    Fixture &f = fixture();
    bench_support::copyWithCp(state, f.sourcePath, f.database.filePath(QStringLiteral("copy.bin")), kFileSize);
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
