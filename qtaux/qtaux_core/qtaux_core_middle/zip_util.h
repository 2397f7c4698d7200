#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Unpacks a ZIP archive held in memory into a map from entry name to content, without touching the disk.
class ZipUtil
{
public:
    // True: *files is replaced by the archive's files (directories skipped, backslashes turned into
    // slashes). False: a failure was logged and *files is unchanged.
    static bool extractToMemory(const QByteArray& zipData, QMap<QString, QByteArray>* files);
};
