#pragma once

#include <QString>
#include <QtGlobal>

// The check every attachment's file name passes, whichever road the file comes by (the framed request that creates
// the attachment, or a web upload that checks all of its files' names before it stores any).
class AttachmentFileName
{
public:
    // The longest file name, in bytes of UTF-8, as common file systems allow it.
    static constexpr qsizetype kMaxUtf8Bytes = 255;

    // The refusal text of a file name a client's file system could not hold, that would climb out of a download
    // folder or that would be shown as another name: control characters, text direction controls, path separators,
    // or too long. Empty for an acceptable name (the empty name included: callers decide about that).
    static QString error(const QString &fileName);
};
