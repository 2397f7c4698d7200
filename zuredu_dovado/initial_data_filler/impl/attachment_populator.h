#pragma once

#include "cyclic_list.h"
#include "populator.h"

#include "flat_set.h"

#include <QFileInfo>

namespace initial_data_filler_impl {

// The last stage: total_number_of_attachments attachments on random messages, each stored as a finished upload
// with its SHA-1 checksum and its content in the server's attachment file storage. The entries below the
// attachment directories are used in turn, directories included: an entry that cannot be read is logged and
// makes no attachment, but counts.
class AttachmentPopulator : public Populator
{
    Q_OBJECT

public:
    AttachmentPopulator(TestDataFillerContext *context, QObject *parent);

    // A message of a random room that has messages, every message of that room equally likely; -1 when no room
    // has one. A room found empty is never drawn again.
    qint64 randomTextMessageId();
    void createAttachment(qint64 textMessageId);

    const QList<QFileInfo> &attachmentFiles() const { return m_attachmentFiles.values(); }

protected:
    const char *stageLine() const override { return "### Creating attachments..."; }
    void prepare() override;
    bool isStageOver() override;
    void createItem() override;

private:
    CyclicList<QFileInfo> m_attachmentFiles;
    FlatSet<qint64> m_candidateRoomIds;
};

} // namespace initial_data_filler_impl
