#pragma once

#include "character_source.h"
#include "populator.h"

#include <QHash>

namespace initial_data_filler_impl {

// The first stage: the administrator, then total_number_of_users + 1 accounts made from the characters in turn.
// A character used again gets a number: anna, anna1, anna2; every account made from it has the password anna.
class UserPopulator : public Populator
{
    Q_OBJECT

public:
    UserPopulator(TestDataFillerContext *context, QObject *parent);

    void createUser(const Character &character);

protected:
    const char *stageLine() const override { return "### Creating users..."; }
    void prepare() override;
    bool isStageOver() override;
    void createItem() override;

private:
    void storeUser(const QString &userName, const QString &password, const QString &displayName, bool isAdmin,
                   const QString &picturePath);

    CharacterSource m_characters;
    QHash<QString, int> m_nameCounts;
    // The stored form of each password used so far. Hashing is deliberately slow, and the accounts of one
    // character share their password, so each password is hashed once per run.
    QHash<QString, QString> m_storedForms;
};

} // namespace initial_data_filler_impl
