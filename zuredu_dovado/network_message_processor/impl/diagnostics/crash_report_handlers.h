#pragma once

// The crash reports the server has written, and a simulated crash to test that they are written.

#include "request_handler.h"

#include "delete_server_crash_reports_request.h"
#include "server_crash_reports_request.h"
#include "simulate_server_crash_request.h"

namespace network_message_processor_impl {

// Crashes the handling thread or a worker thread, as asked, so that the crash path can be tested. A crash on
// request takes every client's service down, so it happens only on a server started with the switch that allows
// it (--allow-crash-simulation); otherwise its row refuses the request and nothing crashes. A kind the server does
// not know crashes nothing.
class SimulateServerCrashRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SimulateServerCrashRequest;
    explicit SimulateServerCrashRequestHandler(const RequestType &request);

    // Set once at start-up from the command line; off by default.
    static void setCrashSimulationAllowed(bool isAllowed);
    static bool isCrashSimulationAllowed();

    void startAndDeleteLater() override;

private:
    RequestType m_request;
};

// At most the limit of the newest readable reports, newest first, each "File: <path>\r\n\r\n<content>".
class ServerCrashReportsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::ServerCrashReportsRequest;
    explicit ServerCrashReportsRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class DeleteServerCrashReportsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::DeleteServerCrashReportsRequest;
    explicit DeleteServerCrashReportsRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
