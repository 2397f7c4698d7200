#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reading and writing. Failures are logged with the path and reported by a false result.
class FileUtil
{
public:
    // true: *data holds the whole file; false: *data is left as it was.
    static bool readAll(const QString &filePath, QByteArray *data);

    // true: the file holds exactly data. The file is replaced atomically: readers see either the old
    // content or the new one, never a partly written file. A file created here is readable by its owner only.
    static bool writeAll(const QString &filePath, const QByteArray &data);
};
