#pragma once

#include "json_response/json_response.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class HttpMultipartPartDevice;
class HttpRequestBody;

namespace http_request_processor_impl {

// One uploaded file of a multipart request: the name the browser gave it, the SHA-1 it declared in the part
// header "Content-SHA1" (empty when none) and the part's temporary file, which stays on disk as long as this
// handle or the request body lives. Copies share the file.
struct AttachmentPart {
    bool isNull = true;
    QString fileName;
    QByteArray sha1;
    std::shared_ptr<HttpMultipartPartDevice> device;
};

// The file name of the part's Content-Disposition as it stands there (not unescaped), or the empty string.
QString attachmentFileNameOfPart(const HttpMultipartPartDevice *device);
bool hasAttachmentFileName(const HttpMultipartPartDevice *device);

// The part as an uploaded file, or the null part with *error set: 400 for a part without a file name, 500 when
// its temporary file is gone.
AttachmentPart parseAttachmentPart(const std::shared_ptr<HttpMultipartPartDevice> &device, JsonResponse *error);

// Every part of the body that names a file, in body order; the empty list with *error set at the first part that
// cannot be used.
QList<AttachmentPart> collectAttachmentParts(const HttpRequestBody *body, JsonResponse *error);

} // namespace http_request_processor_impl
