#include "command_line_args_handler.h"

#include "engine.h"
#include "input_validators.h"
#include "password_store.h"
#include "tesmar_user_name_input_validator.h"
#include "user.h"
#include "user_engine.h"
#include "user_session_snapshot_engine.h"

#include <QDateTime>
#include <QDebug>

namespace {

// The stored form of a password. Start-up runs before the event loop, so the synchronous form blocks nobody.
// Empty when it could not be made; PasswordStore has logged why.
QString storedPasswordForm(const QString &password)
{
    return PasswordStore::makeStoredForm(User::passwordHashFromPassword(password));
}

// Logs the failure of a command, as a line of the command's own function, and hands its text to the caller. (The
// builtins stand in for std::source_location, which clang 14 cannot build with this standard library.)
bool fail(const QString &text, QString *failureText, const char *file = __builtin_FILE(), int line = __builtin_LINE(),
          const char *function = __builtin_FUNCTION())
{
    QMessageLogger(file, line, function).warning() << text;
    if (failureText)
        *failureText = text;
    return false;
}

} // namespace

CommandLineArgsHandler::CommandLineArgsHandler(const CommandLineArgs &commandLineArgs)
    : m_commandLineArgs(commandLineArgs)
{
}

bool CommandLineArgsHandler::execute(Engine *engine, QString *failureText)
{
    bool done = true;
    if (m_commandLineArgs.createAdmin())
        done = executeCreateAdminCommand(engine, failureText) && done;
    if (m_commandLineArgs.changePassword())
        done = executeUpdateUserPasswordCommand(engine, failureText) && done;
    return done;
}

bool CommandLineArgsHandler::executeCreateAdminCommand(Engine *engine, QString *failureText) const
{
    const QString failure = QStringLiteral("Failed to create user with admin rights. ");
    const QString &userName = m_commandLineArgs.userName();
    const InputValidationResult userNameResult = TesmarUserNameInputValidator(engine).validate(userName);
    if (!userNameResult.isValid())
        return fail(failure + userNameResult.errorText(), failureText);
    const InputValidationResult passwordResult = PasswordInputValidator(1).validate(m_commandLineArgs.password());
    if (!passwordResult.isValid())
        return fail(failure + passwordResult.errorText() + QStringLiteral(". ") + CommandLineArgs::passwordRule(),
                    failureText);
    const QString passwordForm = storedPasswordForm(m_commandLineArgs.password());
    if (passwordForm.isEmpty())
        return fail(failure + QStringLiteral("The password could not be stored."), failureText);

    UserEngine *users = engine->userEngine();
    UserProperties properties;
    properties.setNickname(QStringLiteral("Administrator ") + userName);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const EngineResult<void> created = users->createUser(
        User(users->nextUserId(), userName, passwordForm, UserStatus(UserStatus::Active), true, properties, now, now));
    if (created.logIfRefused())
        return fail(failure + created.refusal().text(), failureText);
    qInfo() << QStringLiteral("Admin account created. Username: ") + userName;
    return true;
}

bool CommandLineArgsHandler::executeUpdateUserPasswordCommand(Engine *engine, QString *failureText) const
{
    const QString failure = QStringLiteral("Failed to update user password. ");
    const InputValidationResult passwordResult = PasswordInputValidator(1).validate(m_commandLineArgs.password());
    if (!passwordResult.isValid())
        return fail(failure + passwordResult.errorText() + QStringLiteral(". ") + CommandLineArgs::passwordRule(),
                    failureText);
    const QString &userName = m_commandLineArgs.userName();
    UserEngine *users = engine->userEngine();
    const User user = users->userByUserName(userName);
    if (user.isNull())
        return fail(QStringLiteral("User with username: ") + userName + QStringLiteral(" not found."), failureText);
    const QString passwordForm = storedPasswordForm(m_commandLineArgs.password());
    if (passwordForm.isEmpty())
        return fail(failure + QStringLiteral("The password could not be stored."), failureText);

    // The change ends the user's sessions, as a change through a client does, and removes their stored snapshots
    // with it. The command runs before the event loop: no session lives yet, only the stored ones, which the first
    // turn of the loop would restore.
    const int ended = engine->userSessionSnapshotEngine()->userSessionSnapshotCountByUserId(user.userId());
    const EngineResult<void> updated =
        users->updateUser(User(user.userId(), user.userName(), passwordForm, user.status(), user.isAdmin(),
                               user.properties(), user.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch()));
    if (updated.logIfRefused())
        return fail(failure + updated.refusal().text(), failureText);
    qInfo() << QStringLiteral("Successfully updated password of user: ") + userName;
    qInfo().noquote() << QStringLiteral("Ended %1 session%2 of user %3: they were opened with the old password.")
                             .arg(ended)
                             .arg(ended == 1 ? QString() : QStringLiteral("s"), userName);
    return true;
}
