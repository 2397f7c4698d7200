#include "command_line_args_handler.h"

#include "engine.h"
#include "input_validators.h"
#include "password_store.h"
#include "tesmar_user_name_input_validator.h"
#include "user.h"
#include "user_engine.h"

#include <QDateTime>
#include <QDebug>

namespace {

// The stored form of a password. Start-up runs before the event loop, so the synchronous form blocks nobody.
// Empty when it could not be made; PasswordStore has logged why.
QString storedPasswordForm(const QString &password)
{
    return PasswordStore::makeStoredForm(User::passwordHashFromPassword(password));
}

} // namespace

CommandLineArgsHandler::CommandLineArgsHandler(const CommandLineArgs &commandLineArgs)
    : m_commandLineArgs(commandLineArgs)
{
}

void CommandLineArgsHandler::execute(Engine *engine)
{
    if (m_commandLineArgs.createAdmin())
        executeCreateAdminCommand(engine);
    if (m_commandLineArgs.changePassword())
        executeUpdateUserPasswordCommand(engine);
}

bool CommandLineArgsHandler::executeCreateAdminCommand(Engine *engine) const
{
    const QString failure = QStringLiteral("Failed to create user with admin rights. ");
    const QString &userName = m_commandLineArgs.userName();
    const InputValidationResult userNameResult = TesmarUserNameInputValidator(engine).validate(userName);
    if (!userNameResult.isValid()) {
        qWarning() << failure + userNameResult.errorText();
        return false;
    }
    const InputValidationResult passwordResult = PasswordInputValidator(1).validate(m_commandLineArgs.password());
    if (!passwordResult.isValid()) {
        qWarning() << failure + passwordResult.errorText();
        return false;
    }
    const QString passwordForm = storedPasswordForm(m_commandLineArgs.password());
    if (passwordForm.isEmpty()) {
        qWarning() << failure + QStringLiteral("The password could not be stored.");
        return false;
    }

    UserEngine *users = engine->userEngine();
    UserProperties properties;
    properties.setNickname(QStringLiteral("Administrator ") + userName);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    users->createUser(
        User(users->nextUserId(), userName, passwordForm, UserStatus(UserStatus::Active), true, properties, now, now));
    qInfo() << QStringLiteral("Admin account created. Username: ") + userName;
    return true;
}

bool CommandLineArgsHandler::executeUpdateUserPasswordCommand(Engine *engine) const
{
    const QString failure = QStringLiteral("Failed to update user password. ");
    const InputValidationResult passwordResult = PasswordInputValidator(1).validate(m_commandLineArgs.password());
    if (!passwordResult.isValid()) {
        qWarning() << failure + passwordResult.errorText();
        return false;
    }
    const QString &userName = m_commandLineArgs.userName();
    UserEngine *users = engine->userEngine();
    const User user = users->userByUserName(userName);
    if (user.isNull()) {
        qWarning() << QStringLiteral("User with username: ") + userName + QStringLiteral(" not found.");
        return false;
    }
    const QString passwordForm = storedPasswordForm(m_commandLineArgs.password());
    if (passwordForm.isEmpty()) {
        qWarning() << failure + QStringLiteral("The password could not be stored.");
        return false;
    }

    users->updateUser(User(user.userId(), user.userName(), passwordForm, user.status(), user.isAdmin(),
                           user.properties(), user.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch()));
    qInfo() << QStringLiteral("Successfully updated password of user: ") + userName;
    return true;
}
