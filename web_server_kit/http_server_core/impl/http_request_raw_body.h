#pragma once

#include "http_request_body.h"

#include "byte_budget.h"

#include <QIODevice>

namespace http_server_core_impl {

// A body of declared length, held in memory. It grows with the bytes that really arrive, so a large declared length
// costs nothing until the client sends it: the bytes are read straight into pieces, each made when the one before
// is full, as large as what has come or twice the one before (at most a mebibyte), and never grown. A long body is thus copied once on its way in, whatever the size of
// its network pieces, and not again each time a single buffer would have doubled; the one copy that joins the pieces
// is made by whoever calls data(), which may be a pool thread given pieces().
class HttpRequestRawBody : public HttpRequestBody
{
    Q_OBJECT

public:
    static constexpr qint64 kPieceSize = 1048576;

    explicit HttpRequestRawBody(qint64 expectedSize, QObject *parent = nullptr)
        : HttpRequestBody(parent), m_expectedSize(expectedSize)
    {
    }

    bool isComplete() const override { return m_received == m_expectedSize; }
    // Joins the pieces once, on the calling thread, and keeps the joined bytes as the only piece.
    QByteArray data() const override
    {
        if (!isComplete())
            return QByteArray();
        if (m_pieces.size() > 1) {
            QByteArray joined;
            joined.reserve(m_expectedSize);
            for (const QByteArray &piece : std::as_const(m_pieces))
                joined.append(piece);
            m_pieces = QList<QByteArray>{joined};
        }
        return m_pieces.value(0);
    }
    QList<QByteArray> pieces() const override { return isComplete() ? m_pieces : QList<QByteArray>(); }
    qint64 size() const override { return isComplete() ? m_expectedSize : 0; }
    HttpMultipartPartDevice *partDevice(int) const override { return nullptr; }

    // Holds the body's claim on the held bodies' account until the body goes.
    void keepClaim(ByteBudget::Claim claim) { m_claim = std::move(claim); }
    qint64 expectedSize() const { return m_expectedSize; }
    qint64 missingSize() const { return m_expectedSize - m_received; }
    // Reads up to maxSize of the bytes still missing from the device into the body, no further than the end of the
    // current piece; what the device returned.
    qint64 readFrom(QIODevice *device, qint64 maxSize)
    {
        const qint64 wanted = qMin(maxSize, missingSize());
        if (wanted <= 0)
            return 0;
        if (m_pieces.isEmpty() || m_lastPieceFilled == m_pieces.constLast().size()) {
            // As much as has come, or twice the piece before: never more than twice what arrived so far.
            const qint64 previous = m_pieces.isEmpty() ? 0 : m_pieces.constLast().size();
            m_pieces.append(QByteArray(qMin(qMin(kPieceSize, missingSize()), qMax(wanted, 2 * previous)),
                                       Qt::Uninitialized));
            m_lastPieceFilled = 0;
        }
        QByteArray &piece = m_pieces.last();
        const qint64 read = device->read(piece.data() + m_lastPieceFilled, qMin(wanted, piece.size() - m_lastPieceFilled));
        if (read > 0) {
            m_lastPieceFilled += read;
            m_received += read;
        }
        return read;
    }
    // The memory the body holds now, for tests.
    qsizetype capacity() const
    {
        qsizetype held = 0;
        for (const QByteArray &piece : m_pieces)
            held += piece.capacity();
        return held;
    }

private:
    qint64 m_expectedSize;
    qint64 m_received = 0;
    // Every piece but the last is full; the last holds m_lastPieceFilled bytes of its size.
    mutable QList<QByteArray> m_pieces;
    qint64 m_lastPieceFilled = 0;
    ByteBudget::Claim m_claim;
};

} // namespace http_server_core_impl
