// A disk that does not keep a verified file: the sync of the attachment's file fails as a full disk fails it. That
// is the disk's failure, not the client's: no mismatch is recorded, the full-disk warning is logged, the attachment
// waits in verification for the next start, and its waiter hears of the disk.
#include "attachment_storage_fixture.h"
#include "log_capture.h"

#include "attachment_engine.h"
#include "commit_gate.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace verification_sync_test {

// The file whose syncs fail with ENOSPC, by its real path; written before the switch is set.
std::atomic<bool> g_syncFails{false};
std::string g_failingSyncPath;

bool isFailingSync(int fd)
{
    if (!g_syncFails.load(std::memory_order_acquire))
        return false;
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof(target));
    return length > 0 && std::string(target, size_t(length)) == g_failingSyncPath;
}

} // namespace verification_sync_test

// Every fsync of the test program passes here, on whichever thread; all but the chosen file's go to the system.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto system = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (verification_sync_test::isFailingSync(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return system(fd);
}

namespace verification_sync_test {

using VerificationSyncTest = AttachmentStorageFixture;

TEST_F(VerificationSyncTest, AFileTheDiskDoesNotKeepStaysInVerificationWithTheFullDiskWarningAndNoMismatch)
{
    const QByteArray content = "kept by the disk only in part";
    const qint64 id = attachmentInVerification(content);
    ASSERT_TRUE(waitFor([] { return !CommitGate::isHolding(); }));

    const QString path = QFileInfo(filePath(id)).canonicalFilePath();
    g_failingSyncPath = QFile::encodeName(path).toStdString();
    g_syncFails.store(true, std::memory_order_release);
    const auto syncAgain = qScopeGuard([] { g_syncFails.store(false, std::memory_order_release); });
    LogCapture log;
    std::optional<AttachmentFileStorage::VerificationOutcome> told;
    m_storage->verifyChecksum(id, m_storage,
                              [&](AttachmentFileStorage::VerificationOutcome outcome) { told = outcome; });
    ASSERT_TRUE(waitFor([&] { return told.has_value(); }));
    ASSERT_TRUE(waitFor([] { return !CommitGate::isHolding(); }));

    EXPECT_EQ(stateOf(id).value(), AttachmentState::ChecksumVerificationOnServerSideInProgress)
        << stateOf(id).name().toStdString();
    EXPECT_EQ(int(*told), int(AttachmentFileStorage::VerificationOutcome::DiskFailed));
    EXPECT_TRUE(log.contains(QtWarningMsg,
                             QStringLiteral("The disk is full: an uploaded file could not be written to ") + path))
        << log.lines().size();
    EXPECT_FALSE(log.contains(QStringLiteral("ChecksumVerificationOnServerSideMismatch")));
}

} // namespace verification_sync_test
