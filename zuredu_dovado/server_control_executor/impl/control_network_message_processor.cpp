/*
 * Routes each decoded control message by its type to a handler, which logs it, answers through the
 * executor or changes accounts in the engine. The administrator command takes two steps: the
 * handler checks the account and the command's time, has the password wrapped in the background,
 * and then createAdmin or updateAdmin looks the account up again before writing. The second look
 * is needed because the account may change between the steps.
 */
#include "control_network_message_processor.h"

#include "zuredu_dovado_control_executor_impl.h"

#include "control_messages.h"
#include "engine.h"
#include "password_store.h"
#include "user.h"
#include "user_engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>

namespace zuredu_dovado_control_executor_impl {

using namespace zuredu_dovado_control_protocol;

NetworkMessageProcessor::NetworkMessageProcessor(ZureduDovadoControlExecutorImpl *executor)
    : QObject(executor), m_executor(executor)
{
    // The processor is the connection's context object, so the connection ends with it. The
    // message is only lent for the duration of the call.
    connect(executor, &ZureduDovadoControlExecutorImpl::incomingMessage, this,
            [this](const NetworkMessage &message) { onNetworkMessage(message); });
}

void NetworkMessageProcessor::onNetworkMessage(const NetworkMessage &message)
{
    // The casts below trust type() to match the object's class, so a new message type needs its
    // own case with the right class.
    switch (message.type().value()) {
    case NetworkMessageType::ServerErrorEvent:
        ServerErrorEventHandler::handle(static_cast<const ServerErrorEvent &>(message), m_executor);
        return;
    // An answered ping asks for nothing further; without this case it would be logged as
    // unexpected.
    case NetworkMessageType::PingResponse:
        return;
    case NetworkMessageType::ServerInitialInfoRequest:
        ServerInitialInfoRequestHandler::handle(static_cast<const ServerInitialInfoRequest &>(message), m_executor);
        return;
    case NetworkMessageType::CreateOrUpdateAdminAccountCommand:
        CreateOrUpdateAdminAccountCommandHandler::handle(
            static_cast<const CreateOrUpdateAdminAccountCommand &>(message), m_executor);
        return;
    default:
        qCritical().nospace() << "Unexpected NetworkMessageType: " << int(message.type().value());
        return;
    }
}

void ServerErrorEventHandler::handle(const ServerErrorEvent &event, ZureduDovadoControlExecutorImpl *)
{
    qWarning().noquote() << event.m_explanation;
}

void ServerInitialInfoRequestHandler::handle(const ServerInitialInfoRequest &request,
                                             ZureduDovadoControlExecutorImpl *executor)
{
    const HostPort &listening = executor->listeningHostPort();
    // The answer repeats the request's id so the server can match them: request 9 gets response 9.
    // Host and port are those given to the executor at construction.
    executor->sendToServer(ServerInitialInfoResponse(request.requestId(), QCoreApplication::applicationPid(),
                                                     QDir::currentPath(), listening.host(), listening.port()));
}

namespace {

void createAdmin(Engine *engine, const QString &userName, const QString &storedForm)
{
    UserEngine *users = engine->userEngine();
    if (!users->userByUserName(userName).isNull()) {
        // Made by someone else while the password was being wrapped: the next newer command updates it.
        qWarning().noquote() << "Admin account appeared meanwhile, not created again:" << userName;
        return;
    }
    UserProperties properties;
    properties.setNickname(QStringLiteral("Administrator"));
    // A new account is stamped with the local time, not the command's. A command of time 1000
    // creates an account modified now, and a following one of time 2000 then counts as older and
    // is ignored.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!users
             ->createUser(User(users->nextUserId(), userName, storedForm, UserStatus(UserStatus::Active), true,
                               properties, now, now))
             .logIfRefused())
        qInfo() << "Admin account created: User name: admin";
}

// Replaces only the stored password and the modification time; the other fields are copied from
// the account as it is now. Taking over the command's time makes a repeat harmless: after an
// update to 6000, the same command again meets 6000 <= 6000 and does nothing.
void updateAdmin(Engine *engine, qint64 userId, const QString &storedForm, qint64 lastModifiedUtcMillis)
{
    UserEngine *users = engine->userEngine();
    const User user = users->userByUserId(userId);
    // The account may have changed while the password was being wrapped; only a still older administrator is
    // brought up to date.
    if (user.isNull() || !user.isAdmin() || lastModifiedUtcMillis <= user.lastModifiedUtcMillis())
        return;
    if (users
            ->updateUser(User(user.userId(), user.userName(), storedForm, user.status(), user.isAdmin(),
                              user.properties(), user.createdUtcMillis(), lastModifiedUtcMillis))
            .logIfRefused())
        return;
    qInfo().noquote() << "Admin account updated: User name:" << user.userName();
}

} // namespace

void CreateOrUpdateAdminAccountCommandHandler::handle(const CreateOrUpdateAdminAccountCommand &command,
                                                      ZureduDovadoControlExecutorImpl *executor)
{
    Engine *engine = executor->engine();
    const User user = engine->userEngine()->userByUserName(command.m_userName);
    if (!user.isNull() && !user.isAdmin()) {
        qWarning().noquote() << "The control server's administrator command names an account that is not an "
                                "administrator's; it is left unchanged:"
                             << command.m_userName;
        return;
    }
    // An equal time counts as already applied. Testing this here also spares the password work for
    // a command that would be dropped anyway.
    if (!user.isNull() && command.m_lastModifiedUtcMillis <= user.lastModifiedUtcMillis())
        return;

    // Copied out because the command is gone by the time the callback runs.
    const QString userName = command.m_userName;
    // -1 stands for an account that does not exist yet and steers the callback to createAdmin.
    const qint64 userId = user.isNull() ? -1 : user.userId();
    const qint64 lastModifiedUtcMillis = command.m_lastModifiedUtcMillis;
    // The password hash is wrapped in the stored form on the password pool, off the main thread.
    PasswordStore::makeStoredFormAsync(
        command.m_passwordHash, executor, [engine, userName, userId, lastModifiedUtcMillis](const QString &stored) {
            // An empty result means the wrapping failed; nothing is written, so an existing
            // account keeps its password.
            if (stored.isEmpty()) {
                qCritical().noquote() << "Admin account not stored: its password could not be wrapped:" << userName;
                return;
            }
            if (userId < 0)
                createAdmin(engine, userName, stored);
            else
                updateAdmin(engine, userId, stored, lastModifiedUtcMillis);
        });
}

} // namespace zuredu_dovado_control_executor_impl
