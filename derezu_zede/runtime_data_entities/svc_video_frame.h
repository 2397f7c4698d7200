#pragma once

// A scalable (layered) video frame as a client sends it. The server never decodes it: it forwards a prefix of
// the layers to each receiver, fewer for receivers at a lower quality level.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

class SvcVideoFrameLayer
{
public:
    SvcVideoFrameLayer() = default;
    SvcVideoFrameLayer(const QSize &size, int value, const QByteArray &encodedData);

    const QSize &size() const { return m_size; }
    // Carried to the receivers unchanged; the server does not interpret it.
    int value() const { return m_value; }
    const QByteArray &encodedData() const { return m_encodedData; }

    friend bool operator==(const SvcVideoFrameLayer &, const SvcVideoFrameLayer &) = default;

private:
    QSize m_size;
    int m_value = 0;
    QByteArray m_encodedData;
};

class SvcVideoFrame
{
public:
    // The null frame: no layers, an invalid original size.
    SvcVideoFrame() = default;
    SvcVideoFrame(int sequenceNumber, bool isKeyFrame, const QList<SvcVideoFrameLayer> &layers,
                  const QSize &originalSize);

    bool isNull() const { return m_isNull; }
    int sequenceNumber() const { return m_sequenceNumber; }
    bool isKeyFrame() const { return m_isKeyFrame; }
    const QList<SvcVideoFrameLayer> &layers() const { return m_layers; }
    const QSize &originalSize() const { return m_originalSize; }

    QString toString() const;

private:
    bool m_isNull = true;
    int m_sequenceNumber = 0;
    bool m_isKeyFrame = false;
    QList<SvcVideoFrameLayer> m_layers;
    QSize m_originalSize = QSize(-1, -1);
};
