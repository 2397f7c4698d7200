/*
 * Checks which display names are refused because they read like a name some other user already
 * holds, and which stay free. The tests ask the validator through refusal() on behalf of one user
 * and compare the error text it returns. One test walks a table of spellings against fixed users.
 * The other renames, creates and deletes users through the user engine and asks again after each
 * step, so a folded name that was not refreshed shows up as a wrong answer.
 */
#include "engine_fixture.h"

#include "folded_user_names_index.h"
#include "tesmar_display_name_input_validator.h"
#include "user_engine.h"

#include <gtest/gtest.h>

namespace {

// The display-name validator over the users of a real engine: the folded names it holds a new name against follow
// every change that goes through the engine.
class TesmarDisplayNameInputValidatorTest : public EngineFixture
{
protected:
    // An empty result means the name was accepted. A new validator is made for each call, so only
    // the engine's state links one call to the next.
    QString refusal(qint64 ownUserId, const QString &displayName)
    {
        return TesmarDisplayNameInputValidator(m_engine, ownUserId).validate(displayName).errorText();
    }
    // The refusal quotes the name as it was typed, not its folded form.
    static QString taken(const QString &name) { return QStringLiteral("The \"%1\" username is already taken").arg(name); }

    void setNickname(const User &user, const QString &nickname)
    {
        // Everything but the nickname is copied from the user passed in, so a caller renaming
        // twice must pass a freshly read user the second time.
        UserProperties properties = user.properties();
        properties.setNickname(nickname);
        const User renamed(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(),
                           properties, user.createdUtcMillis(), user.lastModifiedUtcMillis());
        ASSERT_FALSE(m_engine->userEngine()->updateUser(renamed).isRefused());
    }
};

TEST_F(TesmarDisplayNameInputValidatorTest, ANameThatReadsAsAnotherUsersNameIsTaken)
{
    const User admin = insertUser(QStringLiteral("admin"), true);
    const User bob = insertUser(QStringLiteral("bob"));
    const User ann = insertUser(QStringLiteral("ann"));
    setNickname(ann, QStringLiteral("Queen Ann"));

    const struct {
        const char *label;
        qint64 ownUserId;
        QString name;
        bool isTaken;
    } cases[] = {
        {"another user's login name", bob.userId(), QStringLiteral("admin"), true},
        {"in full-width capitals", bob.userId(), QStringLiteral("\uFF21\uFF24\uFF2D\uFF29\uFF2E"), true},
        {"another user's display name, spaced otherwise", bob.userId(), QStringLiteral("queen\u200B ann"), true},
        {"another user's login name behind its display name", bob.userId(), QStringLiteral("ANN"), true},
        {"the user's own login name", bob.userId(), QStringLiteral("Bob"), false},
        {"the user's own display name", ann.userId(), QStringLiteral("QUEEN ANN"), false},
        {"a name of no one", bob.userId(), QStringLiteral("Builder Bob"), false},
        {"a different letter", bob.userId(), QStringLiteral("adm\u00EDn"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refusal(c.ownUserId, c.name), c.isTaken ? taken(c.name) : QString());
    }
    // The repeated letter makes 65537 characters, one more than the message allows, so length is
    // the only reason to refuse.
    EXPECT_EQ(refusal(admin.userId(), QString(ProfileFieldInputValidator::MaxLength + 1, u'a')),
              QStringLiteral("Must be max 65536 characters long"));
}

TEST_F(TesmarDisplayNameInputValidatorTest, TheFoldedNamesFollowTheEnginesChanges)
{
    const User bob = insertUser(QStringLiteral("bob"));
    const User ann = insertUser(QStringLiteral("ann"));
    // The index is fetched before any change, so the later steps exercise its updates and not a
    // first fill.
    FoldedUserNamesIndex *index = FoldedUserNamesIndex::instance(m_engine);
    EXPECT_EQ(index, FoldedUserNamesIndex::instance(m_engine));
    EXPECT_EQ(index->holderOf(QStringLiteral("ann"), bob.userId()), ann.userId());

    SCOPED_TRACE("a new display name is held, the old one given up");
    setNickname(ann, QStringLiteral("Queen Ann"));
    EXPECT_EQ(refusal(bob.userId(), QStringLiteral("QueenAnn")), taken(QStringLiteral("QueenAnn")));
    setNickname(m_engine->userEngine()->userByUserId(ann.userId()), QStringLiteral("Ann the Bold"));
    EXPECT_EQ(refusal(bob.userId(), QStringLiteral("QueenAnn")), QString());
    EXPECT_EQ(refusal(bob.userId(), QStringLiteral("annthebold")), taken(QStringLiteral("annthebold")));

    SCOPED_TRACE("a user created and one deleted through the engine");
    // Zoe has no nickname, so the refusal of "ZOE" below can come only from her login name.
    const User zoe(m_engine->userEngine()->nextUserId(), QStringLiteral("zoe"), QString(), UserStatus::Active, false,
                   UserProperties(), 1, 1);
    ASSERT_FALSE(m_engine->userEngine()->createUser(zoe).isRefused());
    EXPECT_EQ(refusal(bob.userId(), QStringLiteral("ZOE")), taken(QStringLiteral("ZOE")));
    // Deleting ann must free both names she held, the display name and the login name behind it.
    m_engine->userEngine()->deleteUserByUserId(ann.userId());
    EXPECT_EQ(refusal(bob.userId(), QStringLiteral("annthebold")), QString());
    EXPECT_EQ(refusal(bob.userId(), QStringLiteral("ann")), QString());
}

} // namespace
