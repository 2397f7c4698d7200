#pragma once

class QThreadPool;

namespace attachment_file_storage_impl {

// The threads that copy, sync and hash whole uploaded files: a pool of its own, apart from the global one that cuts
// and encodes the clients' pages. A copy of 200 MiB takes seconds; many uploads at once queue their copies here, few
// at a time whatever the core count, and never ahead of anyone's page.
class AttachmentFileWorkPool
{
public:
    static QThreadPool *instance();
    // Set once the server stops: a copy not begun by then makes no file.
    static bool isStopping();
    static void setStopping();
};

} // namespace attachment_file_storage_impl
