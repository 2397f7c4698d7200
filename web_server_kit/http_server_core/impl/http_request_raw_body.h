#pragma once

#include "http_request_body.h"

#include <QIODevice>

namespace http_server_core_impl {

// A body of declared length, held in memory. Its buffer grows with the bytes that really arrive, so a large
// declared length costs nothing until the client sends it; it doubles (never past the declared length) and the
// bytes are read straight into it, so a long body is copied about once whatever the size of its pieces.
class HttpRequestRawBody : public HttpRequestBody
{
    Q_OBJECT

public:
    explicit HttpRequestRawBody(qint64 expectedSize, QObject *parent = nullptr)
        : HttpRequestBody(parent), m_expectedSize(expectedSize)
    {
    }

    bool isComplete() const override { return m_bytes.size() == m_expectedSize; }
    QByteArray data() const override { return isComplete() ? m_bytes : QByteArray(); }
    HttpMultipartPartDevice *partDevice(int) const override { return nullptr; }

    qint64 expectedSize() const { return m_expectedSize; }
    qint64 missingSize() const { return m_expectedSize - m_bytes.size(); }
    // Reads up to maxSize of the bytes still missing from the device into the body; what the device returned.
    qint64 readFrom(QIODevice *device, qint64 maxSize)
    {
        const qsizetype size = m_bytes.size();
        const qint64 wanted = qMin(maxSize, missingSize());
        if (wanted <= 0)
            return 0;
        if (size + wanted > m_bytes.capacity())
            m_bytes.reserve(qMin(m_expectedSize, qMax(size + wanted, 2 * qint64(m_bytes.capacity()))));
        m_bytes.resize(size + wanted);
        const qint64 read = device->read(m_bytes.data() + size, wanted);
        m_bytes.resize(size + qMax(read, qint64(0)));
        return read;
    }
    // The memory the body holds now, for tests.
    qsizetype capacity() const { return m_bytes.capacity(); }

private:
    qint64 m_expectedSize;
    QByteArray m_bytes;
};

} // namespace http_server_core_impl
