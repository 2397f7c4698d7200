// A 100 MiB attachment through the attachment file storage in 1 MiB chunks, on a real file system, compared with
// copying a file of the same size with cp.
//
// BM_Upload: 100 appends of 1 MiB to a new attachment, as the upload handler makes them (each chunk written
// unbuffered and flushed). The checksum verification the last chunk starts, and the removal of the file, run
// with the clock stopped.
// BM_Download: 100 reads of 1 MiB from the stored file through the pooled handle.
// BM_CopyWithCp: cp of a 100 MiB file to a new name, process start included, the target removed outside the
// clock. The ratios to this time are the figures that count.
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "text_message_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kChunkSize = 1024 * 1024;
constexpr int kChunkCount = 100;
constexpr qint64 kFileSize = kChunkSize * kChunkCount;

struct Fixture {
    bench_population::EngineDatabase database{QStringLiteral("bench.db")};
    Engine *engine = nullptr;
    AttachmentFileStorage *storage = nullptr;
    qint64 textMessageId = 0;
    QByteArray chunk;
    QString sourcePath;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        const QList<qint64> users = f->database.addUsers(1, 0);
        const qint64 roomId = f->database.addRoom(RoomType::Public, QStringLiteral("files"));
        f->database.relate(users.first(), roomId, true);
        f->engine = f->database.startEngine();
        f->storage = AttachmentFileStorage::create(f->engine, f->database.filePath(QStringLiteral("attachments")),
                                                   nullptr);
        f->textMessageId = f->engine->textMessageEngine()
                               ->createTextMessageFromFields(users.first(), roomId, 0, TextMessageType::Regular,
                                                             TextMarkupType::TextPlain, QStringLiteral("file"),
                                                             TextMessageProperties())
                               .value();
        f->chunk = QByteArray(kChunkSize, Qt::Uninitialized);
        for (qint64 i = 0; i < kChunkSize; ++i)
            f->chunk[i] = char(i * 31 + 7);
        f->sourcePath = f->database.filePath(QStringLiteral("source.bin"));
        QFile source(f->sourcePath);
        source.open(QIODevice::WriteOnly);
        for (int i = 0; i < kChunkCount; ++i)
            source.write(f->chunk);
        source.close();
        AttachmentFileStorage *storage = f->storage;
        bench_support::atExit([storage] { delete storage; });
        return f;
    }();
    return *instance;
}

// A new attachment being uploaded; its checksum is left empty, so the verification takes the server's digest.
qint64 uploadingAttachment(Fixture &f)
{
    AttachmentEngine *attachments = f.engine->attachmentEngine();
    const Attachment created = attachments->createAttachment(f.textMessageId, QStringLiteral("big.bin"), kFileSize);
    attachments->updateAttachmentState(created.attachmentId(), AttachmentState::UploadFromClientToServerInProgress);
    return created.attachmentId();
}

void waitForVerification(Fixture &f, qint64 attachmentId)
{
    while (f.engine->attachmentEngine()->attachmentByAttachmentId(attachmentId).attachmentState().value()
           == AttachmentState::ChecksumVerificationOnServerSideInProgress) {
        bench_support::finishTurn();
        QThread::msleep(1);
    }
}

qint64 upload(Fixture &f, qint64 attachmentId)
{
    int failures = 0;
    for (int i = 0; i < kChunkCount; ++i) {
        f.storage->appendAttachmentChunk(
            client_server_protocol::AppendAttachmentChunkRequest(quint32(i), attachmentId, i * kChunkSize, f.chunk),
            f.storage, [&failures](const client_server_protocol::AppendAttachmentChunkResponse &response) {
                if (response.chunkError().value() != AppendAttachmentChunkError::NoError)
                    ++failures;
            });
    }
    return failures;
}

void BM_Upload(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 attachmentId = uploadingAttachment(f);
        state.ResumeTiming();
        if (upload(f, attachmentId) != 0)
            state.SkipWithError("a chunk failed");
        state.PauseTiming();
        waitForVerification(f, attachmentId);
        f.engine->attachmentEngine()->deleteAttachmentByAttachmentId(attachmentId);
        bench_support::finishTurn();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Download(benchmark::State &state)
{
    Fixture &f = fixture();
    const qint64 attachmentId = uploadingAttachment(f);
    upload(f, attachmentId);
    waitForVerification(f, attachmentId);
    for (auto _ : state) {
        qint64 bytes = 0;
        for (int i = 0; i < kChunkCount; ++i) {
            bytes += f.storage
                         ->readAttachmentChunk(client_server_protocol::AttachmentChunkRequest(
                             quint32(i), attachmentId, i * kChunkSize, int(kChunkSize)))
                         .data()
                         .size();
        }
        if (bytes != kFileSize)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
    f.engine->attachmentEngine()->deleteAttachmentByAttachmentId(attachmentId);
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyWithCp(benchmark::State &state)
{
    Fixture &f = fixture();
    bench_support::copyWithCp(state, f.sourcePath, f.database.filePath(QStringLiteral("copy.bin")), kFileSize);
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
