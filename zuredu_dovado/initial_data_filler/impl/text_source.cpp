/*
 * Supplies message texts line by line from a cycle of text files. The constructor collects the
 * paths and opens the first file; nextText reads from the open stream and moves to the next file
 * when it ends.
 */
#include "text_source.h"

#include "directory_walker.h"

#include <QDebug>

namespace initial_data_filler_impl {

namespace {
constexpr int kAttemptsPerText = 10;
}

TextSource::TextSource(const QStringList &textDirectories)
{
    DirectoryWalker walker(textDirectories);
    for (QFileInfo entry = walker.next(); !entry.filePath().isEmpty(); entry = walker.next()) {
        const QString path = entry.absoluteFilePath();
        if (entry.exists() && path.toLower().endsWith(QLatin1String(".txt")))
            m_textFiles.values().append(path);
    }
    switchToNextTextFile();
}

void TextSource::switchToNextTextFile()
{
    // The stream reads through a raw pointer to the file, so it is destroyed first.
    m_stream.reset();
    m_file.reset();
    const QString path = m_textFiles.next();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        qCritical() << "Cannot open file for reading:" << path;
        return;
    }
    m_file = std::move(file);
    m_stream = std::make_unique<QTextStream>(m_file.get());
    m_stream->setEncoding(QStringConverter::Utf8);
}

QString TextSource::nextText()
{
    // Blank lines and file switches each use up an attempt, so files of blank lines cannot keep
    // the loop going. A file's end and two blank lines in the next file cost three attempts; the
    // fourth returns the text.
    for (int attempt = 0; attempt < kAttemptsPerText; ++attempt) {
        if (!m_stream)
            return QString();
        if (m_stream->atEnd()) {
            switchToNextTextFile();
            continue;
        }
        const QString line = m_stream->readLine().trimmed();
        if (!line.isEmpty())
            return line;
    }
    return QString();
}

} // namespace initial_data_filler_impl
