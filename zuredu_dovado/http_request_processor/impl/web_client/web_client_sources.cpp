/*
 * Unpacks the browser client's zip archive into a map on first demand and answers lookups from
 * that map; an empty map is the sign that unpacking is still due.
 */
#include "web_client/web_client_sources.h"

#include "zip_util.h"

#include <QDebug>
#include <QFile>

namespace http_request_processor_impl {

const QString WebClientSources::kEmbeddedArchivePath =
    QStringLiteral(":/http_request_processor_impl/tesmar_web_client.zip");

WebClientSources::WebClientSources(QObject *parent)
    : WebClientSources(kEmbeddedArchivePath, parent)
{
}

WebClientSources::WebClientSources(const QString &archivePath, QObject *parent)
    : QObject(parent)
    , m_archivePath(archivePath)
{
}

QByteArray WebClientSources::fileContent(const QString &path)
{
    if (m_files.isEmpty())
        extract();
    // "/index.html" looks up "tesmar_web_client/index.html"; value() gives an empty array for an
    // unknown key and adds nothing to the map.
    return m_files.value(QStringLiteral("tesmar_web_client") + path);
}

void WebClientSources::extract()
{
    QFile archive(m_archivePath);
    if (!archive.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "Cannot open the web client archive" << m_archivePath << ":" << archive.errorString();
        return;
    }
    // A failure is logged by the unpacking and leaves the map empty.
    ZipUtil::extractToMemory(archive.readAll(), &m_files);
}

} // namespace http_request_processor_impl
