// Uploads in chunks: the offset rule, the order of one attachment's chunks, partial writes, the limit of waiting
// chunk data, progress events and the checksum verification that ends an upload.

#include "attachment_storage_fixture.h"
#include "log_capture.h"

#include "attachment_engine.h"
#include "impl/attachment_checksum_calculator.h"
#include "impl/attachment_file_pool.h"
#include "impl/attachment_file_storage_impl.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <functional>
#include <optional>

using client_server_protocol::AttachmentChunkRequest;

namespace {

// Gives the raw 20 byte digest, the form in which the tests declare a checksum, not its
// hexadecimal text.
QByteArray sha1(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

} // namespace

using ChunkUploadTest = AttachmentStorageFixture;

TEST_F(ChunkUploadTest, ChunkOutcomesFollowTheOffsetRule)
{
    struct Chunk
    {
        qint64 offset;
        QByteArray data;
        AppendAttachmentChunkError::Value error;
    };
    // A chunk may start at or before the file's current end, never behind it. After "abcdef", "XY"
    // at offset 2 cuts the file to "ab" and gives "abXY", not "abXYef". With 5 bytes declared, 3
    // more bytes at offset 3 would make 6 and are refused, while 2 fit. A negative offset is
    // refused before the file is created, but a first chunk at offset 1 leaves an empty file
    // behind.
    const struct
    {
        const char *name;
        qint64 declaredSize;
        QList<Chunk> chunks;
        QByteArray fileAfter;
    } cases[] = {
        {"in order", 9, {{0, "abc", AppendAttachmentChunkError::NoError}, {3, "def", AppendAttachmentChunkError::NoError}},
         "abcdef"},
        {"a gap leaves the file alone", 9,
         {{0, "abc", AppendAttachmentChunkError::NoError}, {5, "x", AppendAttachmentChunkError::WrongChunkOffsetError}},
         "abc"},
        {"an earlier offset cuts the tail first", 9,
         {{0, "abcdef", AppendAttachmentChunkError::NoError}, {2, "XY", AppendAttachmentChunkError::NoError}}, "abXY"},
        {"a repeated first chunk starts over", 9,
         {{0, "abcdef", AppendAttachmentChunkError::NoError}, {0, "ab", AppendAttachmentChunkError::NoError}}, "ab"},
        {"up to the declared size", 5,
         {{0, "abc", AppendAttachmentChunkError::NoError}, {3, "def", AppendAttachmentChunkError::ChunkDataTooLongError},
          {3, "de", AppendAttachmentChunkError::NoError}},
         "abcde"},
        {"a negative offset", 9, {{-1, "abc", AppendAttachmentChunkError::WrongChunkOffsetError}}, "<missing>"},
        {"the first chunk must start at 0", 9, {{1, "abc", AppendAttachmentChunkError::WrongChunkOffsetError}}, ""},
    };
    LogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Attachment attachment = uploadingAttachment(c.declaredSize);
        // Each chunk is answered before the next is sent, so every offset is judged against the
        // file the previous chunk left.
        for (const Chunk &chunk : c.chunks)
            EXPECT_EQ(appendAndWait(attachment.attachmentId(), chunk.offset, chunk.data).name(),
                      AppendAttachmentChunkError(chunk.error).name());
        EXPECT_EQ(fileContent(filePath(attachment.attachmentId())), c.fileAfter);
    }
}

TEST_F(ChunkUploadTest, ChunkOfAnUnknownAttachment)
{
    EXPECT_EQ(appendAndWait(999, 0, "abc").value(), AppendAttachmentChunkError::AttachmentNotFoundByAttachmentIdError);
    // The attachment is looked up before the file is touched, so a chunk for an unknown id leaves
    // nothing on disk.
    EXPECT_FALSE(QFileInfo::exists(filePath(999)));
}

TEST_F(ChunkUploadTest, TheLastChunkStartsTheVerification)
{
    const QByteArray content = "the whole file";
    // The content is the same in all cases and only the declared checksum differs. The third
    // declares the right digest as 40 hexadecimal characters, which is a mismatch because the raw
    // bytes are compared.
    const struct
    {
        const char *name;
        QByteArray checksum;
        AttachmentState::Value finalState;
    } cases[] = {
        {"declared digest", sha1(content), AttachmentState::ReadyForDownloadFromServerToClient},
        {"other digest", sha1("something else"), AttachmentState::ChecksumVerificationOnServerSideMismatch},
        {"digest as hexadecimal text", sha1(content).toHex(), AttachmentState::ChecksumVerificationOnServerSideMismatch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Attachment attachment = uploadingAttachment(content.size(), c.checksum);
        const qint64 id = attachment.attachmentId();
        EXPECT_EQ(appendAndWait(id, 0, content.left(4)).value(), AppendAttachmentChunkError::NoError);
        // Only 4 of the 14 declared bytes are there, so the upload must still be open.
        EXPECT_EQ(stateOf(id).value(), AttachmentState::UploadFromClientToServerInProgress);
        EXPECT_EQ(appendAndWait(id, 4, content.mid(4)).value(), AppendAttachmentChunkError::NoError);
        // The answer to the last chunk does not wait for the hashing, so the final state has to be
        // waited for separately.
        EXPECT_TRUE(waitFor([&] { return stateOf(id).value() == c.finalState; })) << stateOf(id).name().toStdString();
    }
}

TEST_F(ChunkUploadTest, InterruptedVerificationsRunAgainAtStart)
{
    // Without a storage, the states set below stand in the database as a previous run would have
    // left them.
    deleteStorage();
    const QByteArray content = "stored before the restart";
    const Attachment intact = uploadingAttachment(content.size(), sha1(content));
    const Attachment missing = uploadingAttachment(content.size(), sha1(content));
    const Attachment uploading = uploadingAttachment(content.size(), sha1(content));
    // No checksum declared (a web upload without one): the digest is taken, not compared with nothing.
    const Attachment undeclared = uploadingAttachment(content.size());
    // Declares one byte more than the file will hold, so the size alone has to fail the
    // verification.
    const Attachment undeclaredShort = uploadingAttachment(content.size() + 1);
    for (const Attachment &attachment : {intact, missing, undeclared, undeclaredShort})
        engine()->attachmentEngine()->updateAttachmentState(attachment.attachmentId(),
                                                             AttachmentState::ChecksumVerificationOnServerSideInProgress);
    createStorage();
    // The event loop has not run since the storage was created, so the files are in place before
    // the results are awaited. The attachment called missing gets none on purpose.
    for (const Attachment &attachment : {intact, uploading, undeclared, undeclaredShort})
        ASSERT_TRUE(m_storage->writeAttachmentFile(attachment.attachmentId(), content));

    LogCapture log;
    const auto settled = [&](const Attachment &attachment) {
        // Any state other than the one in progress counts as settled; which one it became is
        // checked below.
        return stateOf(attachment.attachmentId()) != AttachmentState::ChecksumVerificationOnServerSideInProgress;
    };
    EXPECT_TRUE(waitFor([&] {
        return settled(intact) && settled(missing) && settled(undeclared) && settled(undeclaredShort);
    }));
    EXPECT_EQ(stateOf(intact.attachmentId()).value(), AttachmentState::ReadyForDownloadFromServerToClient);
    EXPECT_EQ(stateOf(missing.attachmentId()).value(), AttachmentState::ChecksumVerificationOnServerSideMismatch);
    EXPECT_EQ(stateOf(undeclared.attachmentId()).value(), AttachmentState::ReadyForDownloadFromServerToClient);
    // With nothing to compare against, the digest taken from the file is stored as the
    // attachment's checksum.
    EXPECT_EQ(engine()->attachmentEngine()->attachmentByAttachmentId(undeclared.attachmentId()).fileChecksum(),
              sha1(content));
    // A file shorter than announced is not what was uploaded, whatever its digest.
    EXPECT_EQ(stateOf(undeclaredShort.attachmentId()).value(),
              AttachmentState::ChecksumVerificationOnServerSideMismatch);
    // A refused file must not leave its digest behind, or it would later look like a declared
    // checksum.
    EXPECT_TRUE(engine()->attachmentEngine()->attachmentByAttachmentId(undeclaredShort.attachmentId())
                    .fileChecksum()
                    .isEmpty());
    // Its file and checksum would pass, but its upload never reached verification, so the restart
    // must leave it open.
    EXPECT_EQ(stateOf(uploading.attachmentId()).value(), AttachmentState::UploadFromClientToServerInProgress);
    // The message comes from the attachment without a file, which ends as a mismatch instead of
    // staying in verification.
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Cannot open file"));
}

// The last chunk is written and its verification started within append: what follows before the event loop runs
// again comes before the hashing's result.
TEST_F(ChunkUploadTest, AVerificationWritesItsResultOnlyForTheFileAsItIs)
{
    const QByteArray content(8 * 1024 * 1024, 'a');
    // The same size and only the first byte different: nothing but the digest can tell the two
    // contents apart.
    QByteArray other = content;
    other[0] = 'b';
    // In the first case the state set meanwhile must survive the hashing's result. In the other
    // two the declared checksum decides which content was hashed: a result for the old bytes would
    // give a mismatch where Ready is expected, and Ready where a mismatch is expected.
    const struct
    {
        const char *name;
        QByteArray checksum;
        std::function<void(qint64 id)> meanwhile;
        AttachmentState::Value finalState;
    } cases[] = {
        {"taken back by its client", sha1(content),
         [&](qint64 id) {
             // The client ends the upload while the verification is under way; a late result must
             // not turn the failed state into Ready.
             engine()->attachmentEngine()->updateAttachmentState(id, AttachmentState::UploadFromClientToServerFailed);
         },
         AttachmentState::UploadFromClientToServerFailed},
        {"rewritten while hashed", sha1(other),
         [&](qint64 id) { ASSERT_TRUE(m_storage->writeAttachmentFile(id, other)); },
         AttachmentState::ReadyForDownloadFromServerToClient},
        {"rewritten with another content", sha1(content),
         [&](qint64 id) { ASSERT_TRUE(m_storage->writeAttachmentFile(id, other)); },
         AttachmentState::ChecksumVerificationOnServerSideMismatch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = uploadingAttachment(content.size(), c.checksum).attachmentId();
        // The single chunk is the whole file, so this one call writes it and moves the attachment
        // into verification.
        const Outcome outcome = append(id, 0, content);
        ASSERT_TRUE(outcome->has_value()) << "written at once";
        ASSERT_EQ(stateOf(id).value(), AttachmentState::ChecksumVerificationOnServerSideInProgress);
        c.meanwhile(id);
        // Waits for the verifications to end rather than for a state: in the first case the state
        // is already final, and waiting for it would return before the result could do harm.
        EXPECT_TRUE(waitFor([&] { return impl()->verificationCount() == 0; }));
        EXPECT_EQ(stateOf(id).name(), AttachmentState(c.finalState).name());
    }
}

TEST_F(ChunkUploadTest, ChunksQueuedBeforeTheUploadClosedAreRefused)
{
    // One byte a write keeps the first chunk busy over several turns.
    impl()->filePool()->setMaxBytesPerWriteForTest(1);
    const Attachment attachment = uploadingAttachment(10);
    const qint64 id = attachment.attachmentId();
    // The first byte is written within this call; "b" and "c" are left for later turns.
    const Outcome running = append(id, 0, "abc");
    const Outcome queued = append(id, 0, "xyz");
    // The state changes between two writes of the running chunk, so both the chunk under way and
    // the one behind it have to check it again.
    engine()->attachmentEngine()->updateAttachmentState(id, AttachmentState::UploadFromClientToServerFailed);
    EXPECT_TRUE(waitFor([&] { return queued->has_value(); }));
    EXPECT_EQ(running->value().value(), AppendAttachmentChunkError::WrongAttachmentStateError);
    EXPECT_EQ(queued->value().value(), AppendAttachmentChunkError::WrongAttachmentStateError);
    // Just the byte written before the upload closed. Had the queued chunk run, its offset 0 would
    // have cut the file and put "x" there.
    EXPECT_EQ(fileContent(filePath(id)), "a");
}

TEST_F(ChunkUploadTest, WaitersOfAVerificationLearnItsOutcome)
{
    const QByteArray content = "verified for a waiter";
    const struct
    {
        const char *name;
        QByteArray checksum;
        AttachmentFileStorage::VerificationOutcome outcome;
    } cases[] = {
        {"declared", sha1(content), AttachmentFileStorage::VerificationOutcome::Ready},
        {"none declared", QByteArray(), AttachmentFileStorage::VerificationOutcome::Ready},
        {"another", sha1("other"), AttachmentFileStorage::VerificationOutcome::Mismatch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = uploadingAttachment(content.size(), c.checksum).attachmentId();
        // The file is put in place without chunks, so no upload has started a verification and the
        // calls below ask for it.
        ASSERT_TRUE(m_storage->writeAttachmentFile(id, content));
        engine()->attachmentEngine()->updateAttachmentState(
            id, AttachmentState::ChecksumVerificationOnServerSideInProgress);
        std::optional<AttachmentFileStorage::VerificationOutcome> told;
        // The context of the second waiter. It is deleted before the result is there, and its
        // callback must then not be called.
        auto *gone = new QObject;
        bool goneTold = false;
        m_storage->verifyChecksum(id, m_storage, [&](AttachmentFileStorage::VerificationOutcome outcome) {
            told = outcome;
        });
        m_storage->verifyChecksum(id, gone, [&](AttachmentFileStorage::VerificationOutcome) { goneTold = true; });
        // The second waiter joins the verification already under way, so the file is not hashed
        // twice.
        EXPECT_EQ(impl()->verificationCount(), 1) << "one verification per attachment";
        delete gone;
        EXPECT_TRUE(waitFor([&] { return told.has_value(); }));
        // Falls back to Abandoned, which no case expects, so a waiter that was never told fails
        // the comparison.
        EXPECT_EQ(int(told.value_or(AttachmentFileStorage::VerificationOutcome::Abandoned)), int(c.outcome));
        // Checked after the first waiter was told, when the second would have had its turn as
        // well.
        EXPECT_FALSE(goneTold);
    }
}

TEST_F(ChunkUploadTest, DeletingTheAttachmentEndsItsVerification)
{
    const QByteArray content(64 * 1024, 'v');
    const Attachment attachment = uploadingAttachment(content.size(), sha1(content));
    LogCapture log;
    EXPECT_EQ(appendAndWait(attachment.attachmentId(), 0, content).value(), AppendAttachmentChunkError::NoError);
    // The chunk's answer is in, but the verification it started may still be running when its
    // attachment disappears.
    engine()->attachmentEngine()->deleteAttachmentByAttachmentId(attachment.attachmentId());
    EXPECT_TRUE(waitFor([&] {
        // Calculators are children of the storage, so looking for them shows whether the object
        // itself was deleted, not just dropped from the count checked below.
        return impl()->findChildren<attachment_file_storage_impl::AttachmentChecksumCalculator *>().isEmpty();
    })) << "the calculator goes";
    EXPECT_EQ(impl()->verificationCount(), 0);
    // An attachment that vanishes during its verification is a normal end and must not be logged
    // as a failure.
    EXPECT_EQ(log.criticalCount(), 0) << log.criticals().join('\n').toStdString();
}

TEST_F(ChunkUploadTest, ProgressIsThrottledButTheCompletionAlwaysTold)
{
    const QByteArray content = "0123456789";
    const Attachment attachment = uploadingAttachment(content.size(), sha1(content));
    const qint64 id = attachment.attachmentId();
    // Five chunks of 2 bytes could report 2, 4, 6, 8 and 10 bytes done; only the first and the
    // last of these are expected.
    for (int offset = 0; offset < 10; offset += 2)
        EXPECT_EQ(appendAndWait(id, offset, content.mid(offset, 2)).value(), AppendAttachmentChunkError::NoError);
    // An assertion, not an expectation: the lines below index the list and must not run on a
    // shorter one.
    ASSERT_GE(m_progress.size(), 2);
    EXPECT_EQ(m_progress[0].roomId, m_roomId);
    EXPECT_EQ(m_progress[0].attachmentId, id);
    EXPECT_EQ(m_progress[0].numberOfBytesDone, 2);
    // The chunks come within far less than 500 ms of the first: only the completion follows.
    ASSERT_EQ(m_progress.size(), 2);
    // The last chunk is reported although the interval since the first event has not passed;
    // otherwise the room's members would never see the upload finish.
    EXPECT_EQ(m_progress[1].numberOfBytesDone, 10);
}

TEST_F(ChunkUploadTest, PartialWritesGoOnAndAnswerOnce)
{
    // At 3 bytes a write, the first chunk of 7 bytes takes three writes (3, 3 and 1), and the
    // second, of 3 bytes, takes one.
    impl()->filePool()->setMaxBytesPerWriteForTest(3);
    const QByteArray content = "0123456789";
    const Attachment attachment = uploadingAttachment(content.size(), sha1(content));
    const Outcome first = append(attachment.attachmentId(), 0, content.left(7), 1);
    // Offset 7 is valid only once the first chunk is fully written. If this chunk overtook it, the
    // offset rule would refuse it.
    const Outcome second = append(attachment.attachmentId(), 7, content.mid(7), 2);
    EXPECT_FALSE(first->has_value()) << "three bytes a turn";
    // The chunk being written stays in the queue until it is done, so it counts along with the
    // waiting one.
    EXPECT_EQ(impl()->routineQueue().routineCount(), 2);
    // Waiting for the second is enough: chunks of one attachment run in order, so by then the
    // first has been answered too.
    EXPECT_TRUE(waitFor([&] { return second->has_value(); }));
    EXPECT_EQ(first->value().value(), AppendAttachmentChunkError::NoError);
    EXPECT_EQ(second->value().value(), AppendAttachmentChunkError::NoError);
    EXPECT_EQ(fileContent(filePath(attachment.attachmentId())), content);
    EXPECT_TRUE(waitFor([&] {
        return stateOf(attachment.attachmentId()).value() == AttachmentState::ReadyForDownloadFromServerToClient;
    }));
}

TEST_F(ChunkUploadTest, AFullQueueRefusesOnlyTheIncomingChunk)
{
    // One byte a write keeps the first chunk busy, so what follows waits in the queue.
    impl()->filePool()->setMaxBytesPerWriteForTest(1);
    const Attachment busy = uploadingAttachment(2);
    const Attachment other = uploadingAttachment(2);
    // Taken from the queue itself, so the sums below hold whatever the limit is.
    const qint64 limit = attachment_file_storage_impl::AppendAttachmentChunkRoutineQueue::kMaxSummaryChunkDataSize;

    // Every chunk carries the same request id: the answers still find their own requests.
    const Outcome running = append(busy.attachmentId(), 0, "ab", 7);
    // Of "ab" one byte is already written and one is left. With limit - 1 bytes more, the waiting
    // data comes to exactly the limit.
    const Outcome large = append(busy.attachmentId(), 2, QByteArray(limit - 1, 'x'), 7);
    EXPECT_EQ(impl()->routineQueue().summaryChunkDataSize(), limit);
    // The limit is compared with what already waits, before the new chunk is added. A sum equal to
    // the limit still lets this byte in, which takes it to limit + 1.
    const Outcome atTheLimit = append(busy.attachmentId(), 2, "c", 7);
    EXPECT_EQ(impl()->routineQueue().summaryChunkDataSize(), limit + 1);

    LogCapture log;
    // Now the sum is above the limit. The chunk belongs to another attachment, which shows that
    // the limit holds for all attachments together.
    const Outcome refused = append(other.attachmentId(), 0, "z", 7);
    ASSERT_TRUE(refused->has_value()) << "answered at once";
    EXPECT_EQ(refused->value().value(), AppendAttachmentChunkError::FileWriteError);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Max summaryChunkDataSize exceeded"));
    // The refused chunk was not queued, and none of the three accepted ones was dropped to make
    // room for it.
    EXPECT_EQ(impl()->routineQueue().routineCount(), 3);

    // The last chunk accepted is the last to be answered, so the other outcomes can be read once
    // it has one.
    EXPECT_TRUE(waitFor([&] { return atTheLimit->has_value(); }));
    EXPECT_EQ(running->value().value(), AppendAttachmentChunkError::NoError);
    // The first chunk completed the upload: what waited behind it finds the file in verification.
    EXPECT_EQ(large->value().value(), AppendAttachmentChunkError::WrongAttachmentStateError);
    EXPECT_EQ(atTheLimit->value().value(), AppendAttachmentChunkError::WrongAttachmentStateError);
    EXPECT_EQ(fileContent(filePath(busy.attachmentId())), "ab");
    // The refusal comes before the file is opened, so not even an empty one is left.
    EXPECT_FALSE(QFileInfo::exists(filePath(other.attachmentId())));
}

TEST_F(ChunkUploadTest, AWriteAfterADownloadReopensTheFileForWriting)
{
    const Attachment attachment = uploadingAttachment(6);
    const qint64 id = attachment.attachmentId();
    ASSERT_TRUE(m_storage->writeAttachmentFile(id, "abc"));
    // This read leaves the file open for reading, and the chunk that follows has to be written all
    // the same.
    EXPECT_EQ(m_storage->readAttachmentChunk(AttachmentChunkRequest(1, id, 0, 10)).data(), "abc");
    EXPECT_EQ(appendAndWait(id, 3, "def").value(), AppendAttachmentChunkError::NoError);
    // fileContent opens the path on its own, so the appended bytes must have reached the file and
    // not just a buffer of the storage's handle.
    EXPECT_EQ(fileContent(filePath(id)), "abcdef");
    // And a download reads through the handle that wrote.
    EXPECT_EQ(m_storage->readAttachmentChunk(AttachmentChunkRequest(1, id, 2, 10)).data(), "cdef");
}

TEST_F(ChunkUploadTest, NoAnswerAfterTheContextIsGone)
{
    // Four bytes take four writes, so the answer is still due when the context is deleted.
    impl()->filePool()->setMaxBytesPerWriteForTest(1);
    const Attachment attachment = uploadingAttachment(4);
    auto *context = new QObject;
    bool answered = false;
    // Called directly, as the fixture's append passes the storage as context and could not show a
    // context that goes first.
    m_storage->appendAttachmentChunk(
        client_server_protocol::AppendAttachmentChunkRequest(1, attachment.attachmentId(), 0, "abcd"), context,
        [&](const client_server_protocol::AppendAttachmentChunkResponse &) { answered = true; });
    delete context;
    // There is no answer to wait for, so the empty queue marks the end of the chunk.
    EXPECT_TRUE(waitFor([&] { return impl()->routineQueue().routineCount() == 0; }));
    EXPECT_FALSE(answered);
    EXPECT_EQ(fileContent(filePath(attachment.attachmentId())), "abcd") << "the chunk is written all the same";
}
