#include "storage.h"

Storage::Storage(QObject *parent)
    : QObject(parent)
{
}

Storage::~Storage() = default;

void Storage::clearCache()
{
}

void Storage::saveCache()
{
}
