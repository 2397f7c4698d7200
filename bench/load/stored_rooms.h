#pragma once

// The rooms of a test-data database with the longest histories, read from its file before the server opens it:
// per room its message ids (the range and samples to page back from and to mark as read) and the names of its
// ordinary active members, who log in as the load's sessions.

#include "stored_worker.h"

#include <QString>
#include <QStringList>

#include <vector>

struct StoredRoomsChoice
{
    std::vector<StoredRoom> rooms;
    std::vector<QStringList> memberNames; // per room, in the order of rooms
    qint64 totalMessages = 0;
};

// The `roomCount` rooms with the most messages, each with a sample of up to `sampleSize` ids of each kind. Empty
// rooms (with the reason in *error) when the database cannot be read.
StoredRoomsChoice readStoredRooms(const QString &databasePath, int roomCount, int sampleSize, QString *error);
