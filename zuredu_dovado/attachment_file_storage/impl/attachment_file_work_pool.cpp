#include "attachment_file_work_pool.h"

#include <QThreadPool>

#include <atomic>

namespace attachment_file_storage_impl {

namespace {

// Copies and hashes are bound by the disk more than by the processor: two at a time keep it busy.
constexpr int kMaxFileWorkThreads = 2;

std::atomic<bool> stopping{false};

class FileWorkPool : public QThreadPool
{
public:
    FileWorkPool()
    {
        setObjectName(QStringLiteral("AttachmentFileWork"));
        setMaxThreadCount(kMaxFileWorkThreads);
    }
};

} // namespace

QThreadPool *AttachmentFileWorkPool::instance()
{
    static FileWorkPool pool;
    return &pool;
}

bool AttachmentFileWorkPool::isStopping()
{
    return stopping.load();
}

void AttachmentFileWorkPool::setStopping()
{
    stopping.store(true);
}

} // namespace attachment_file_storage_impl
