#include "attachment_file_name.h"

namespace {

// The explicit direction marks, embeddings, overrides and isolates: "invoice<U+202E>fdp.exe" is shown as
// "invoiceexe.pdf".
bool isDirectionControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F;
}

} // namespace

QString AttachmentFileName::error(const QString &fileName)
{
    for (const QChar c : fileName) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("Attachment filename cannot contain control characters");
        if (isDirectionControl(c.unicode()))
            return QStringLiteral("Attachment filename cannot contain text direction controls");
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("Attachment filename cannot contain path separators");
    }
    // A UTF-16 unit takes at most three bytes of UTF-8: short names pass without being converted.
    if (fileName.size() * 3 > kMaxUtf8Bytes) {
        const qsizetype utf8Bytes = fileName.toUtf8().size();
        if (utf8Bytes > kMaxUtf8Bytes) {
            return QStringLiteral("Attachment filename too long: %1 bytes of UTF-8, at most %2 allowed")
                .arg(utf8Bytes)
                .arg(kMaxUtf8Bytes);
        }
    }
    return QString();
}
