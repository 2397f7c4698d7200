/*
 * Default behaviour for a storage that caches nothing and offers no off-thread picture reading.
 */
#include "storage.h"

#include "user_picture.h"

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

std::function<UserPicture()> Storage::userPictureReader(qint64) const
{
    return nullptr;
}
