#pragma once

#include <QObject>

namespace zuredu_dovado_control_protocol {
class NetworkMessage;
class ServerErrorEvent;
class ServerInitialInfoRequest;
class CreateOrUpdateAdminAccountCommand;
} // namespace zuredu_dovado_control_protocol

namespace zuredu_dovado_control_executor_impl {

class ZureduDovadoControlExecutorImpl;

// Hands every message of the control server to its handler.
class NetworkMessageProcessor : public QObject
{
public:
    explicit NetworkMessageProcessor(ZureduDovadoControlExecutorImpl *executor);

    void onNetworkMessage(const zuredu_dovado_control_protocol::NetworkMessage &message);

private:
    ZureduDovadoControlExecutorImpl *m_executor;
};

struct ServerErrorEventHandler
{
    static void handle(const zuredu_dovado_control_protocol::ServerErrorEvent &event,
                       ZureduDovadoControlExecutorImpl *executor);
};

struct ServerInitialInfoRequestHandler
{
    static void handle(const zuredu_dovado_control_protocol::ServerInitialInfoRequest &request,
                       ZureduDovadoControlExecutorImpl *executor);
};

// Creates the control server's administrator, or brings an existing administrator's password up to date when
// the command is newer than the account. Never touches an account that is not an administrator's.
struct CreateOrUpdateAdminAccountCommandHandler
{
    static void handle(const zuredu_dovado_control_protocol::CreateOrUpdateAdminAccountCommand &command,
                       ZureduDovadoControlExecutorImpl *executor);
};

} // namespace zuredu_dovado_control_executor_impl
