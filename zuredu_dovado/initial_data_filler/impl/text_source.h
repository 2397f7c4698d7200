#pragma once

#include "cyclic_list.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace initial_data_filler_impl {

// Message texts, one per non-blank line (trimmed), from the .txt files below the directories, read file after
// file and over again once all are used.
class TextSource
{
public:
    explicit TextSource(const QStringList &textDirectories);

    // The next line with text; empty when there is no readable file or ten lines in a row gave nothing.
    QString nextText();
    void switchToNextTextFile();

    const QList<QString> &textFiles() const { return m_textFiles.values(); }

private:
    CyclicList<QString> m_textFiles;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QTextStream> m_stream;
};

} // namespace initial_data_filler_impl
