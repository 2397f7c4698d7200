#pragma once

#include "storage.h"

#include <QString>

// A Storage whose data-access objects answer the frequent reads from memory and write through to the storage it
// wraps. It keeps the costly part of its text-message data across restarts in a snapshot inside the database.
class StorageCache : public Storage
{
    Q_OBJECT

public:
    // Wraps storage, which the cache takes over and deletes last.
    static StorageCache *create(Storage *storage, QObject *parent);

    virtual QString toString() const = 0;

protected:
    explicit StorageCache(QObject *parent);
};
