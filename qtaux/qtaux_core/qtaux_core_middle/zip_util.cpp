/*
 * Opens an archive over the caller's bytes and extracts its entries one by one, each into a fresh
 * memory file whose content is then copied into a map. Failures arrive either as a false return
 * from open or as a ZipError, and both end in a log line and false.
 */
#include "zip_util.h"

#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_memory_device.h"
#include "zip_reader.h"

#include <QDebug>

#include <cstdlib>

bool ZipUtil::extractToMemory(const QByteArray& zipData, QMap<QString, QByteArray>* files)
{
    // The archive's bytes are read in place: growth step 0 means the memory file can never write to them.
    ZipMemoryDevice archiveFile;
    archiveFile.attach(reinterpret_cast<uint8_t*>(const_cast<char*>(zipData.constData())),
                       static_cast<uint64_t>(zipData.size()), 0);
    try {
        ZipReader archive;
        if (!archive.open(archiveFile, ZipReader::Open, false)) {
            qDebug() << "Failed to open ZIP from memory";
            return false;
        }
        // Entries gather in a local map that replaces *files only after the last one, so an error
        // at the third entry does not leave the first two behind.
        QMap<QString, QByteArray> extracted;
        const size_t count = archive.entryCount();
        for (size_t index = 0; index < count; ++index) {
            ZipEntryHeader* header = archive.fileHeader(index);
            if (!header || header->isDirectory())
                continue;
            QString name = QString::fromStdWString(header->fileName(true));
            // Names that become equal here, such as a\b and a/b, share one key, and the later
            // entry wins.
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            ZipMemoryDevice outFile(1024);
            archive.extractFile(index, outFile, true, ZipReader::defaultBufferSize);
            const qsizetype length = static_cast<qsizetype>(outFile.length());
            // The rewind left the memory file at its start: its bytes are the entry's content.
            QByteArray content;
            // An entry without content keeps the empty array and is still inserted, so its name is
            // not lost.
            if (length > 0 && outFile.data())
                content = QByteArray(reinterpret_cast<const char*>(outFile.data()), length);
            extracted.insert(name, content);
        }
        *files = std::move(extracted);
        return true;
    } catch (const ZipError& error) {
        qCritical().noquote() << "Cannot open zip archive:" << QString::fromStdWString(error.errorText());
        return false;
    }
}
