#include "http_response.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QFileDevice>

HttpResponse::HttpResponse(QObject *parent) : QObject(parent)
{
    m_headers.append(HttpNameValuePair(QStringLiteral("Connection"), QStringLiteral("keep-alive")));
}

void HttpResponse::setContentType(const QString &contentType)
{
    m_headers.setHeader(QStringLiteral("Content-Type"), contentType);
}

void HttpResponse::addCookie(const HttpCookie &cookie)
{
    m_headers.addHeader(QStringLiteral("Set-Cookie"), cookie.toSetCookieValue());
}

void HttpResponse::dropMessageBody()
{
    if (!m_messageBody)
        return;
    m_messageBody->close();
    m_messageBody->deleteLater();
    m_messageBody = nullptr;
}

void HttpResponse::setMessageBody(const QByteArray &bytes)
{
    dropMessageBody();
    auto *buffer = new QBuffer(this);
    // The buffer shares the bytes: a body of megabytes is not copied on the thread that answers (it would be
    // only on a write into the body).
    buffer->setData(bytes);
    if (!buffer->open(QIODevice::ReadWrite)) {
        qCritical() << "Failed to open QBuffer for Read/Write";
        delete buffer;
        return;
    }
    m_messageBody = buffer;
}

void HttpResponse::setMessageBody(QIODevice *device)
{
    if (!device)
        return;
    dropMessageBody();
    if (device->isOpen()) {
        device->setParent(this);
        // A file device asks the system on every seek, even to where it already is.
        if (device->isSequential() || device->pos() != 0)
            device->seek(0);
        m_messageBody = device;
        if (m_headers.contentType() == QLatin1String("application/octet-stream")) {
            auto *file = qobject_cast<QFileDevice *>(device);
            Q_ASSERT(file);
            if (file) {
                const QByteArray stamp =
                    file->fileName().toUtf8()
                    + file->fileTime(QFileDevice::FileModificationTime).toUTC().toString(Qt::ISODateWithMs).toUtf8();
                m_headers.setHeader(QStringLiteral("ETag"),
                                    QString::fromLatin1(QCryptographicHash::hash(stamp, QCryptographicHash::Sha1).toHex()));
            }
        }
    } else {
        // The caller handed the device over; it goes even when it cannot serve as the body.
        qCritical() << "Failed to set QIODevice for Read/Write";
        device->setParent(this);
        device->deleteLater();
    }
    emit responseReady();
}

void HttpResponse::send(HttpResponseStatusCode statusCode)
{
    m_statusCode = statusCode;
    emit responseReady();
}

void HttpResponse::send(const QByteArray &bytes)
{
    setMessageBody(bytes);
    emit responseReady();
}

void HttpResponse::redirect(const QString &location, HttpResponseStatusCode statusCode)
{
    m_statusCode = statusCode.isRedirection() ? statusCode : HttpResponseStatusCode(303);
    m_headers.setHeader(QStringLiteral("Location"), location);
    emit responseReady();
}

QByteArray HttpResponse::statusLine() const
{
    return "HTTP/1.1 " + QByteArray::number(m_statusCode.value()) + ' ' + m_statusCode.reasonPhrase().toUtf8();
}
