#pragma once

// Account handling: an active administrator and two users, clients of them that go the whole way through the
// permission check, and direct access to the stored accounts.

#include "session_handler_fixture.h"

#include "engine.h"
#include "log_capture.h"
#include "password_store.h"
#include "user.h"
#include "user_engine.h"

class UserHandlerFixture : public SessionHandlerFixture
{
protected:
    void SetUp() override
    {
        SessionHandlerFixture::SetUp();
        m_root = insertUser(QStringLiteral("root"), true).userId();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        finishTurn();
    }

    User storedUser(qint64 userId) const { return engine()->userEngine()->userByUserId(userId); }

    // Writes through the storage cache, behind the engine: no event ends the user's sessions.
    void storeUser(const User &user) { storage()->userDao()->insertOrReplaceUser(user); }

    // Gives the user the password as a login would check it.
    void setPassword(qint64 userId, const QString &password)
    {
        const User user = storedUser(userId);
        storeUser(User(
            user.userId(), user.userName(), PasswordStore::makeStoredForm(User::passwordHashFromPassword(password)),
            user.status(), user.isAdmin(), user.properties(), user.createdUtcMillis(), user.lastModifiedUtcMillis()));
    }

    void updateProperties(qint64 userId, const std::function<void(UserProperties &)> &change)
    {
        const User user = storedUser(userId);
        UserProperties properties = user.properties();
        change(properties);
        storeUser(User(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(), properties,
                       user.createdUtcMillis(), user.lastModifiedUtcMillis()));
    }

    // Whether the user's stored password is that one.
    bool hasPassword(qint64 userId, const QString &password) const
    {
        return PasswordStore::check(storedUser(userId).passwordHash(), User::passwordHashFromPassword(password))
            != PasswordStore::CheckResult::Mismatch;
    }

    // The error text of a response, or "no answer".
    template <class ResponseType>
    static QString errorOf(const std::shared_ptr<ResponseType> &response)
    {
        return response ? response->error().errorText() : QStringLiteral("no answer");
    }

    qint64 m_root = 0;
    qint64 m_ann = 0;
    qint64 m_bob = 0;
};
