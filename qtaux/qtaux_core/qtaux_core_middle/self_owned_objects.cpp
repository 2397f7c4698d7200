#include "self_owned_objects.h"

#include <QList>
#include <QObject>
#include <QSet>

namespace {

QSet<QObject *> &listed()
{
    static QSet<QObject *> objects;
    return objects;
}

} // namespace

void SelfOwnedObjects::add(QObject *object)
{
    listed().insert(object);
}

void SelfOwnedObjects::remove(QObject *object)
{
    listed().remove(object);
}

void SelfOwnedObjects::deleteAll()
{
    // An object's destructor delists it and may delete others: each is taken anew from what is still listed.
    while (!listed().isEmpty()) {
        QObject *object = *listed().cbegin();
        listed().remove(object);
        delete object;
    }
}
