#pragma once

#include "engine_fixture.h"

#include "permission.h"
#include "user_properties.h"
#include "entity_enumerations.h"

#include <QList>
#include <QString>

#include <functional>

// What the watcher tables share: a row names a case, decides it and gives the expected decision, and users are
// written with any status straight into the storage.
class WatcherFixture : public EngineFixture
{
protected:
    struct Case {
        const char *name;
        std::function<Permission()> decide;
        Permission expected;
    };

    // Each row's decision must match in grant and explanation.
    static void check(const QList<Case> &cases);

    qint64 insertUserWith(const QString &name, const UserStatus &status, bool isAdmin,
                          const UserProperties &properties = UserProperties());
};
