#pragma once

#include <QString>

namespace attachment_file_storage_impl {

// Where the files of an attachment lie under the attachments directory D: D/h0h1/h2h3/h4..h39, the 40 lower-case
// hexadecimal digits of the SHA-1 digest of the id's 8 little-endian bytes, and the thumbnail beside it with
// "_thumb.png" appended.
class AttachmentFileLayout
{
public:
    static QString filePath(const QString &attachmentsDir, qint64 attachmentId);
    static QString thumbnailPath(const QString &attachmentsDir, qint64 attachmentId);

    // Makes sure the directory exists, creating missing parents. A relative path fails without touching the file
    // system: the storage writes only below an absolute attachments directory.
    static bool ensureDirectory(const QString &dirPath);
    // The directory part of a file path: everything before its last "/".
    static QString directoryOf(const QString &filePath);
    // The attachments directory of an attachment's file path (its two hash levels taken off).
    static QString attachmentsDirOf(const QString &filePath);
};

} // namespace attachment_file_storage_impl
