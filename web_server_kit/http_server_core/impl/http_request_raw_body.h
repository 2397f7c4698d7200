#pragma once

#include "http_request_body.h"

namespace http_server_core_impl {

// A body of declared length, held in memory. Its buffer grows with the bytes that really arrive, so a large
// declared length costs nothing until the client sends it.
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
    void append(const QByteArray &bytes) { m_bytes.append(bytes); }
    // The memory the body holds now, for tests.
    qsizetype capacity() const { return m_bytes.capacity(); }

private:
    qint64 m_expectedSize;
    QByteArray m_bytes;
};

} // namespace http_server_core_impl
