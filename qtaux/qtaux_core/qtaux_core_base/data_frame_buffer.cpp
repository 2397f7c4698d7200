#include "data_frame_buffer.h"

#include <cstring>

namespace {

// Below this many consumed bytes compaction is not worth a move.
constexpr qsizetype kMinCompaction = 4096;

} // namespace

void DataFrameBuffer::append(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    compact();
    // Appending a byte array to an empty one shares it.
    m_bytes.append(bytes);
}

void DataFrameBuffer::append(QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    compact();
    m_bytes.append(bytes);
}

void DataFrameBuffer::clear()
{
    m_bytes.clear();
    m_readPosition = 0;
    m_scanFrom = 0;
}

void DataFrameBuffer::consume(qsizetype count, qsizetype scanFrom)
{
    m_readPosition += count;
    m_scanFrom = scanFrom;
    if (m_readPosition == m_bytes.size()) {
        clear();
    }
}

void DataFrameBuffer::compact()
{
    // Moving the unread bytes only when the consumed ones are at least as many keeps the total cost of
    // moves below the total of bytes consumed.
    if (m_readPosition < kMinCompaction || m_readPosition < m_bytes.size() - m_readPosition) {
        return;
    }
    const qsizetype unreadSize = m_bytes.size() - m_readPosition;
    char *data = m_bytes.data();
    std::memmove(data, data + m_readPosition, unreadSize);
    m_bytes.resize(unreadSize);
    m_readPosition = 0;
}
