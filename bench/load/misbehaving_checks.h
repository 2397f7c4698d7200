#pragma once

// What the misbehaving-clients run checks outside the clients: the state of the server's side of each connection
// (from the kernel's table, so also for a client that reads nothing and would never see the end), and what the
// server stored in its database once it has stopped.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace misbehaving_checks {

// The kernel's TCP state of the server's sockets on 127.0.0.1:serverPort, by the client's port (1 is
// ESTABLISHED). A client port missing from the answer has no socket left on the server's side.
QHash<quint16, int> serverSocketStates(quint16 serverPort);
constexpr int kEstablished = 1;

struct StoredMessages
{
    bool readable = false;
    QString error;
    // Per message key of the load tool ("load KEY SENDTIME"): its room and how often it is stored.
    QHash<qint64, qint64> roomByKey;
    QHash<qint64, int> countByKey;
    // Attachments in the given rooms, by their state's number.
    QMap<int, qint64> attachmentsByState;
};

// Reads the messages the load tool sent into the given rooms, and their attachments, from the database file.
StoredMessages readStoredMessages(const QString &databasePath, const QList<qint64> &roomIds);

} // namespace misbehaving_checks
