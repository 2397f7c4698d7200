#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_to_import.h"

#include <QList>

namespace client_server_protocol {

// Creates accounts in one go, each with the rooms it joins.
class ImportUsersRequest : public Request
{
public:
    ImportUsersRequest(); // the null request
    ImportUsersRequest(quint32 requestId, const QList<UserToImport> &usersToImport);

    const QList<UserToImport> &usersToImport() const { return m_usersToImport; }

    static ImportUsersRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The number of records only: they hold passwords.
    QString toString() const override;

private:
    static auto wireFields();

    QList<UserToImport> m_usersToImport;
};

TESMAR_NETWORK_MESSAGE_CLASS(ImportUsersRequest)

// Confirms an import. Records that could not be imported are logged by the server, not reported here.
class ImportUsersResponse : public Response
{
public:
    ImportUsersResponse(); // the null response
    ImportUsersResponse(quint32 requestId, const ResponseError &error);

    static ImportUsersResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(ImportUsersResponse)

} // namespace client_server_protocol
