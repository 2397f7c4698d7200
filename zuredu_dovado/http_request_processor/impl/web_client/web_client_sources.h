#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

namespace http_request_processor_impl {

// The browser client's files from the archive compiled into the program. The archive is unpacked into memory by
// the first request that needs a file and served from there ever after; a failed unpacking is tried again by the
// next request.
class WebClientSources : public QObject
{
    Q_OBJECT
public:
    static const QString kEmbeddedArchivePath;

    explicit WebClientSources(QObject *parent = nullptr);
    // Reads the archive from another file (a resource or a file on disk) in place of the embedded one.
    WebClientSources(const QString &archivePath, QObject *parent);

    // The bytes of the entry "tesmar_web_client" + path (the path begins with a slash); empty when there is none.
    QByteArray fileContent(const QString &path);

    bool isExtracted() const { return !m_files.isEmpty(); }

private:
    void extract();

    QString m_archivePath;
    QMap<QString, QByteArray> m_files;
};

} // namespace http_request_processor_impl
