// A database that fails while an upload's result is written (a lock time-out, an I/O error): the request waiting
// for the write gets its failure answer, the writes are rolled back, and nothing is held behind it, so that the next
// chunk or verification of the attachment is served.

#include "attachment_storage_fixture.h"
#include "log_capture.h"

#include "attachment_engine.h"
#include "commit_gate.h"
#include "data_layer_exception.h"
#include "failure_answerer.h"
#include "impl/attachment_file_storage_impl.h"


#include <optional>

using client_server_protocol::AppendAttachmentChunkRequest;
using client_server_protocol::AppendAttachmentChunkResponse;

namespace {

// A request's handler as far as a failure goes: it counts its failure answers.
class Answerer : public QObject, public FailureAnswerer
{
public:
    void answerStorageFailure(const DataLayerException &) override { ++answers; }
    int answers = 0;
};

class StorageFailureTest : public AttachmentStorageFixture
{
protected:
    // Every change of an attachment's row fails until lifted, as on a database whose writes fail.
    void refuseAttachmentWrites()
    {
        finishTurn();
        execDirect("CREATE TRIGGER REFUSE_ATTACHMENT_WRITE BEFORE UPDATE ON ATTACHMENT "
                   "BEGIN SELECT RAISE(ABORT, 'the disk is gone'); END");
    }
    void liftRefusal() { execDirect("DROP TRIGGER REFUSE_ATTACHMENT_WRITE"); }
};

// The verification's result cannot be written: the waiting request is answered as the failure, the attachment stays
// in verification, and the next verification of it is served once the database writes again.
TEST_F(StorageFailureTest, AVerificationWhoseResultCannotBeWrittenAnswersItsWaitersAndEnds)
{
    LogCapture log(QtCriticalMsg);
    const QByteArray content = "verified against a failing database";
    const qint64 id = attachmentInVerification(content);
    refuseAttachmentWrites();

    Answerer answerer;
    std::optional<AttachmentFileStorage::VerificationOutcome> told;
    m_storage->verifyChecksum(id, &answerer,
                              [&](AttachmentFileStorage::VerificationOutcome outcome) { told = outcome; });
    ASSERT_TRUE(waitFor([&] { return answerer.answers > 0 || told.has_value(); }));
    EXPECT_EQ(answerer.answers, 1);
    EXPECT_FALSE(told.has_value()) << "answered twice";
    EXPECT_EQ(impl()->verificationCount(), 0) << "the verification is still held";
    EXPECT_FALSE(CommitGate::isHolding());
    EXPECT_EQ(stateOf(id).value(), AttachmentState::ChecksumVerificationOnServerSideInProgress);
    EXPECT_TRUE(log.contains(QStringLiteral("could not be settled"))) << log.size();

    liftRefusal();
    m_storage->verifyChecksum(id, &answerer,
                              [&](AttachmentFileStorage::VerificationOutcome outcome) { told = outcome; });
    ASSERT_TRUE(waitFor([&] { return told.has_value(); }));
    EXPECT_EQ(int(*told), int(AttachmentFileStorage::VerificationOutcome::Ready));
    EXPECT_EQ(answerer.answers, 1);
}

// A waiter that takes the result in with a write that fails (a web upload's next step) rolls the result's write back
// with its own: it is answered as that failure, and so is every waiter behind it, none told of a result that was not
// kept; the attachment stays in verification, and the next verification of it is served.
TEST_F(StorageFailureTest, AWaiterWhoseTakingInFailsIsAnsweredAndSoAreTheWaitersBehindIt)
{
    LogCapture log(QtCriticalMsg);
    const QByteArray content = "verified for two";
    const qint64 id = attachmentInVerification(content);
    finishTurn();

    Answerer first;
    Answerer second;
    std::optional<AttachmentFileStorage::VerificationOutcome> toldSecond;
    m_storage->verifyChecksum(id, &first, [](AttachmentFileStorage::VerificationOutcome) {
        throw DataLayerException(QStringLiteral("Waiter:1"), QStringLiteral("the disk is gone"));
    });
    m_storage->verifyChecksum(id, &second,
                              [&](AttachmentFileStorage::VerificationOutcome outcome) { toldSecond = outcome; });
    ASSERT_TRUE(waitFor([&] { return first.answers > 0 && (second.answers > 0 || toldSecond.has_value()); }))
        << first.answers << " " << second.answers << " " << toldSecond.has_value();
    EXPECT_EQ(first.answers, 1);
    EXPECT_EQ(second.answers, 1);
    EXPECT_FALSE(toldSecond.has_value()) << "told of a result that was rolled back";
    EXPECT_EQ(impl()->verificationCount(), 0);
    EXPECT_FALSE(CommitGate::isHolding());
    finishTurn();
    EXPECT_EQ(stateOf(id).value(), AttachmentState::ChecksumVerificationOnServerSideInProgress);

    m_storage->verifyChecksum(id, &second,
                              [&](AttachmentFileStorage::VerificationOutcome outcome) { toldSecond = outcome; });
    ASSERT_TRUE(waitFor([&] { return toldSecond.has_value(); }));
    EXPECT_EQ(int(*toldSecond), int(AttachmentFileStorage::VerificationOutcome::Ready));
}

// The last chunk's state cannot be written: its request is answered as the failure, the routine ends, and the next
// chunk of the same attachment is answered.
TEST_F(StorageFailureTest, AChunkWhoseStateCannotBeWrittenIsAnsweredAndTheNextChunkIsServed)
{
    LogCapture log(QtCriticalMsg);
    const QByteArray content = "the whole file";
    const qint64 id = uploadingAttachment(content.size()).attachmentId();
    refuseAttachmentWrites();

    Answerer answerer;
    std::optional<AppendAttachmentChunkError> told;
    const auto appendAll = [&] {
        m_storage->appendAttachmentChunk(
            AppendAttachmentChunkRequest(1, id, 0, content), &answerer,
            [&](const AppendAttachmentChunkResponse &response) { told = response.chunkError(); });
    };
    appendAll();
    ASSERT_TRUE(waitFor([&] { return answerer.answers > 0 || told.has_value(); }));
    EXPECT_EQ(answerer.answers, 1);
    EXPECT_FALSE(told.has_value()) << "answered twice";
    EXPECT_FALSE(CommitGate::isHolding());
    EXPECT_EQ(stateOf(id).value(), AttachmentState::UploadFromClientToServerInProgress);

    liftRefusal();
    appendAll();
    ASSERT_TRUE(waitFor([&] { return told.has_value(); }));
    EXPECT_EQ(told->value(), AppendAttachmentChunkError::NoError);
    EXPECT_TRUE(waitFor([&] { return stateOf(id).value() == AttachmentState::ReadyForDownloadFromServerToClient; }))
        << stateOf(id).name().toStdString();
}

} // namespace
