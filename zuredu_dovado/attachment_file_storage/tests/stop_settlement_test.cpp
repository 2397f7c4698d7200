// The stop: the event loop has ended, and the results of the work under way are delivered while a turn may be open,
// whose writes CommitGate::commitNow commits. Verifications whose results arrive then all settle before the storage
// goes, however many there are, and the stop logs no line of turns that kept opening; a verification whose result
// never came is named as left to the next start.
#include "attachment_storage_fixture.h"
#include "impl/attachment_file_work_pool.h"
#include "log_capture.h"

#include "attachment_engine.h"
#include "commit_gate.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace stop_settlement_test {

using StopSettlementTest = AttachmentStorageFixture;

TEST_F(StopSettlementTest, VerificationsWhoseResultsArriveAtTheStopAllSettleAndTheRestIsNamed)
{
    // The start's scan of what waits in verification is done, so that every verification below is the test's.
    processEvents();
    // More than the turns a stop's commit takes.
    constexpr int kFiles = 40;
    QList<qint64> ids;
    for (int i = 0; i < kFiles; ++i)
        ids.append(attachmentInVerification("file " + QByteArray::number(i)));
    ASSERT_TRUE(waitFor([] { return !CommitGate::isHolding(); }));

    LogCapture log;
    int told = 0;
    for (qint64 id : std::as_const(ids))
        m_storage->verifyChecksum(id, m_storage, [&told](AttachmentFileStorage::VerificationOutcome) { ++told; });
    // As at the stop: the loop runs no more; each round, the work under way ends, its results are delivered while
    // another write's turn is open, and the stop's commit settles the turns. The hashes come first, then the syncs.
    for (int round = 0; round < 4 * kFiles && told < kFiles; ++round) {
        attachment_file_storage_impl::AttachmentFileWorkPool::instance()->waitForDone();
        uploadingAttachment(1);
        ASSERT_TRUE(CommitGate::isHolding());
        QCoreApplication::sendPostedEvents();
        CommitGate::commitNow();
    }
    EXPECT_FALSE(log.contains(QStringLiteral("kept opening turns"))) << log.criticals().join(u'\n').toStdString();
    EXPECT_EQ(log.criticals(), QStringList());
    EXPECT_EQ(told, kFiles);
    for (qint64 id : std::as_const(ids)) {
        EXPECT_EQ(stateOf(id).value(), AttachmentState::ReadyForDownloadFromServerToClient)
            << id << " " << stateOf(id).name().toStdString();
    }

    // One whose hash the stop never delivers: its row waits in verification, and the storage's end says so.
    const qint64 left = attachmentInVerification("left for the next start");
    CommitGate::commitNow();
    m_storage->verifyChecksum(left, nullptr, {});
    deleteStorage();
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("The checksum verification of 1 uploaded file is left to the next "
                                                      "start, which verifies it again (attachment %1).")
                                            .arg(left)))
        << log.messages().join(u'\n').toStdString();
    EXPECT_EQ(stateOf(left).value(), AttachmentState::ChecksumVerificationOnServerSideInProgress);
}

// A write of the stop's commit fails: the turn is rolled back, and the verifications settled in it with it. Their rows
// wait in verification, and the storage's end names every one of them as left to the next start, not only the one
// whose own write failed (whose CRITICAL line says so).
TEST_F(StopSettlementTest, VerificationsRolledBackWithTheStopsTurnAreNamedAsLeft)
{
    processEvents();
    const QList<qint64> ids{attachmentInVerification("first of the turn"), attachmentInVerification("second of it")};
    ASSERT_TRUE(waitFor([] { return !CommitGate::isHolding(); }));
    // The second settlement of the turn finds the disk full, whichever comes first.
    const QByteArray both = QByteArray::number(ids.at(0)) + ", " + QByteArray::number(ids.at(1));
    execDirect("CREATE TRIGGER REFUSE_SECOND_READY BEFORE UPDATE ON ATTACHMENT WHEN NEW.ATTACHMENT_STATE = 15 AND "
               "EXISTS (SELECT 1 FROM ATTACHMENT WHERE ATTACHMENT_STATE = 15 AND ATTACHMENT_ID IN ("
               + both + ")) BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

    LogCapture log;
    int told = 0;
    for (qint64 id : ids)
        m_storage->verifyChecksum(id, m_storage, [&told](AttachmentFileStorage::VerificationOutcome) { ++told; });
    for (int round = 0; round < 8 && told < 2; ++round) {
        attachment_file_storage_impl::AttachmentFileWorkPool::instance()->waitForDone();
        uploadingAttachment(1);
        QCoreApplication::sendPostedEvents();
        CommitGate::commitNow();
    }
    ASSERT_EQ(told, 2);
    execDirect("DROP TRIGGER REFUSE_SECOND_READY");
    deleteStorage();
    for (qint64 id : ids) {
        EXPECT_EQ(stateOf(id).value(), AttachmentState::ChecksumVerificationOnServerSideInProgress) << id;
        const bool named = log.contains(QStringLiteral("verification of attachment %1 could not be settled").arg(id))
                           || !log.messages()
                                  .filter(QRegularExpression(
                                      QStringLiteral("left to the next start.*[ (]%1[,)]").arg(id)))
                                  .isEmpty();
        EXPECT_TRUE(named) << id << "\n" << log.messages().join(u'\n').toStdString();
    }
}

} // namespace stop_settlement_test
