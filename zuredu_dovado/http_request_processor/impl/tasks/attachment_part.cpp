/*
 * Turns the parts of a multipart body into uploaded files. collectAttachmentParts() walks the body
 * by index, passes over parts without a file name and gives the others to parseAttachmentPart(),
 * which reports a failure through *error. Both rely on attachmentFileNameOfPart() to tell a file
 * from a plain form field.
 */
#include "tasks/attachment_part.h"

#include "http_multipart_part_device.h"
#include "http_request_body.h"

#include <QRegularExpression>

namespace http_request_processor_impl {

QString attachmentFileNameOfPart(const HttpMultipartPartDevice *device)
{
    // Group 1 takes a quoted name, spaces included; group 2 a bare one, up to a semicolon or white
    // space. With filename="" both are empty, so the part counts as having no file.
    static const QRegularExpression pattern(QStringLiteral("filename\\s*=\\s*(?:\"([^\"]*)\"|([^;\\s]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(device->partHeaders().contentDisposition());
    if (!match.hasMatch())
        return QString();
    const QString quoted = match.captured(1);
    return quoted.isEmpty() ? match.captured(2) : quoted;
}

bool hasAttachmentFileName(const HttpMultipartPartDevice *device)
{
    return !attachmentFileNameOfPart(device).isEmpty();
}

AttachmentPart parseAttachmentPart(const std::shared_ptr<HttpMultipartPartDevice> &device, JsonResponse *error)
{
    AttachmentPart part;
    part.fileName = attachmentFileNameOfPart(device.get());
    if (part.fileName.isEmpty()) {
        *error = JsonResponse::badRequest(QStringLiteral("Attachment file name required"));
        return AttachmentPart();
    }
    if (!device->exists()) {
        *error = JsonResponse::internalError(QStringLiteral("Failed to open HttpMultipartPartDevice"));
        return AttachmentPart();
    }
    // Lenient on purpose: whatever is not a hexadecimal digit is skipped, and an odd digit count makes the
    // first digit a byte of its own.
    const QString declared = device->partHeaders().header(QStringLiteral("Content-SHA1"));
    if (!declared.isEmpty())
        part.sha1 = QByteArray::fromHex(declared.toLatin1());
    part.device = device;
    part.isNull = false;
    return part;
}

QList<AttachmentPart> collectAttachmentParts(const HttpRequestBody *body, JsonResponse *error)
{
    QList<AttachmentPart> parts;
    for (int index = 0;; ++index) {
        HttpMultipartPartDevice *device = body->partDevice(index);
        if (!device)
            break;
        // Takes ownership at once, so the device of a part skipped below is released on leaving
        // this pass.
        const std::shared_ptr<HttpMultipartPartDevice> shared(device);
        if (!hasAttachmentFileName(device))
            continue;
        const AttachmentPart part = parseAttachmentPart(shared, error);
        // One unusable part drops those already collected. *error is written only on failure, so
        // an empty list alone may also mean a body without files.
        if (part.isNull)
            return {};
        parts.append(part);
    }
    return parts;
}

} // namespace http_request_processor_impl
