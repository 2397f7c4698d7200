#pragma once

#include <QString>

class QFileDevice;

// A write that failed because the file system has no space left. Qt reports it as a resource error of the
// device (ENOSPC); the writers then answer "the disk is full" instead of a general failure.
bool failedForFullDisk(const QFileDevice &device);

// One WARNING that says what could not be written where, with the system's reason: "The disk is full: <what>
// could not be written to <path> (<reason>)". A client can repeat the upload that causes it, so the lines go through
// the peer log limiter, keyed by the folder the writer stores in (the same full disk for every file there).
void warnFullDisk(const QString &folder, const QString &what, const QString &path, const QString &reason);
