#pragma once

// The load tool's administrator connection: requests one after another or a window of them at a time, each
// answered by its id within a time limit. Events the server pushes meanwhile are dropped.

#include "load_connection.h"

#include "network_message.h"
#include "request.h"
#include "response.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class AdminClient
{
public:
    // Connects, shakes hands and logs in; false (with the reason in *error) when any step fails within timeoutMs.
    bool connectAndLogin(SSL_CTX *context, quint16 port, const QString &userName, const QString &password,
                         int timeoutMs, QString *error);
    void close() { m_connection.close(); }

    quint32 nextRequestId() { return m_connection.nextRequestId(); }

    // Sends the request and waits for the answer with its id; null when none came in time.
    std::shared_ptr<client_server_protocol::Response> call(const client_server_protocol::Request &request,
                                                           int timeoutMs = 60000);

    // Sends the requests made by make(0..count-1), at most window of them unanswered at a time, and hands each
    // answer (null when none came in time) to done with its index. False when an answer did not come.
    bool pipeline(int count, int window,
                  const std::function<std::unique_ptr<client_server_protocol::Request>(int)> &make,
                  const std::function<void(int, const client_server_protocol::Response *)> &done,
                  int timeoutMs = 60000);

private:
    // Waits up to timeoutMs for the descriptor and services the connection once; false when it closed.
    bool pump(int timeoutMs);

    LoadConnection m_connection;
    QHash<quint32, std::shared_ptr<client_server_protocol::Response>> m_answers;
};

// An ordinary active user of the server's directory.
struct LoadUser
{
    qint64 id = -1;
    QString name;
};

// The ordinary active users the administrator can see, read by id in chunks until enough are found or a run of ids
// holds none.
QList<LoadUser> readUsers(AdminClient &admin, int wanted);
