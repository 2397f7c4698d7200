#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The receive buffer of a framed stream: bytes are appended at the end and DataFrame::readNextFrom consumes them
// from the front by moving a read position, so neither many small frames, nor one large frame arriving in
// pieces, nor bytes without any signature cost more than linear time. Consumed bytes are dropped only when they
// outweigh the unread ones, and all at once when every byte is consumed: an idle connection holds no buffer.
class DataFrameBuffer
{
public:
    // An empty buffer takes a byte array as it is, without copying (a socket read is usually consumed whole).
    void append(const QByteArray &bytes);
    void append(QByteArrayView bytes);

    // The bytes not yet consumed.
    QByteArrayView unread() const { return QByteArrayView(m_bytes).sliced(m_readPosition); }
    qsizetype size() const { return m_bytes.size() - m_readPosition; }
    bool isEmpty() const { return size() == 0; }
    void clear();

private:
    friend class DataFrame;

    void consume(qsizetype count, qsizetype scanFrom);
    void compact();

    QByteArray m_bytes;
    qsizetype m_readPosition = 0;
    // Offset from the read position where the next signature search starts: the bytes before it are known
    // to hold no signature (or one already found).
    qsizetype m_scanFrom = 0;
};
