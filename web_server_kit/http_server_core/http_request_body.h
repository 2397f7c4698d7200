#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class HttpMultipartPartDevice;

// The body of one request. readyRead is emitted once, when the body has been received completely.
class HttpRequestBody : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isComplete() const = 0;
    // The bytes of a complete body of declared length; empty while incomplete and for multipart bodies.
    virtual QByteArray data() const = 0;
    // The same bytes in the pieces they arrived in, which data() joins (on the thread that calls it): a caller that
    // hands a long body to another thread joins them there. Empty while incomplete and for multipart bodies.
    virtual QList<QByteArray> pieces() const
    {
        const QByteArray bytes = data();
        return bytes.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{bytes};
    }
    // The length of a complete body of declared length, without joining its pieces; 0 otherwise.
    virtual qint64 size() const { return data().size(); }
    // A new device (owned by the caller) for part index of a complete multipart body; null for other bodies,
    // incomplete ones and an index outside the parts. Callers ask for 0, 1, 2... until null comes back.
    virtual HttpMultipartPartDevice *partDevice(int index) const = 0;

signals:
    void readyRead();
};
