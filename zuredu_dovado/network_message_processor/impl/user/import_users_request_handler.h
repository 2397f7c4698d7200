#pragma once

// Many accounts at once, each with its memberships in existing public rooms. The passwords are hashed first, all
// of them side by side on the password store's pool; then the accounts and memberships are stored in one turn of
// the event loop with the engine's in-turn signal blocked, so that the import does not cost an event and a permission
// re-evaluation per new row; the index of names that display names are held against is told of each new user
// directly. Afterwards the handler does once what the blocked events would have done many times: every room that
// gained members is announced as changed (display names, browser views), and the clients of the users that existed
// before are asked to synchronise once. The UDP thread gets the memberships once the turn is committed, from their
// committed events gathered into one push.

#include "request_handler.h"

#include "flat_set.h"
#include "import_users_request.h"

#include <QStringList>

class Engine;

namespace network_message_processor_impl {

class ImportUsersRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::ImportUsersRequest;
    explicit ImportUsersRequestHandler(const RequestType &request);
    void startAndDeleteLater() override;

    // The user name an element is imported under: lower case, trimmed.
    static QString importedUserName(const UserToImport &userToImport);
    // Why the element is not imported whatever the stored users are: an empty or invalid name, or a status an
    // account cannot be created with. Empty when it may be imported.
    static QString refusal(const UserToImport &userToImport);

    // Stores the elements in list order with the engine's signals blocked (their state is put back at the end).
    // storedPasswords: the stored form of each element's password, in the same order. A refused element, a name
    // that a user holds in any letter case and a room that is missing or private are logged and skipped. New users
    // also join the public rooms that take new users automatically. The rooms that gained members.
    static FlatSet<qint64> doImport(const QList<UserToImport> &usersToImport, const QStringList &storedPasswords,
                                    Engine *engine);

private:
    void onPasswordStored(qsizetype index, const QString &storedForm);
    void import();

    RequestType m_request;
    QStringList m_storedPasswords;
    qsizetype m_pendingPasswords = 0;
};

} // namespace network_message_processor_impl
