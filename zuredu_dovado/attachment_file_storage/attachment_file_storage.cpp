#include "attachment_file_storage.h"

#include "impl/attachment_file_storage_impl.h"

AttachmentFileStorage *AttachmentFileStorage::create(Engine *engine, const QString &attachmentsDir, QObject *parent,
                                                     StartingDatabase database)
{
    return new attachment_file_storage_impl::AttachmentFileStorageImpl(engine, attachmentsDir, parent, database);
}

AttachmentFileStorage::AttachmentFileStorage(QObject *parent)
    : QObject(parent)
{
}
