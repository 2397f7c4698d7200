#pragma once

#include "http_headers.h"

#include <QFile>

// The temporary file of one received form-data part, named but not opened: open it read-only to read the part's
// content. The file stays on disk while the request body or any device of the part exists.
class HttpMultipartPartDevice : public QFile
{
    Q_OBJECT

public:
    using QFile::QFile;

    virtual HttpHeaders partHeaders() const = 0;
    // The parameters of the part's Content-Disposition, such as "name" and "filename".
    virtual QList<HttpNameValuePair> dispositionParameters() const = 0;
};
