#pragma once

// The server object as the benchmark programs start it over a filled database, and what its clients need from it:
// a TLS listener under a fresh certificate and web sessions.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class Engine;
class TcpListener;
class UserSession;
class ZureduDovado;

namespace bench_population {
class EngineDatabase;
}

namespace bench_server {

// A database that stays until the clean-ups have deleted the server and the engine over it (they are deleted in the
// reverse order of their registration), for the tools whose run returns before the clean-ups.
bench_population::EngineDatabase &keptDatabase(const QString &fileName);

// The server over the engine, its attachments in the database's folder and its listening address 127.0.0.1 on a
// free port; its first turns (the restore of saved sessions) have run when it returns. It is deleted after the
// benchmarks, once the password store's pool has finished.
ZureduDovado *startServer(bench_population::EngineDatabase &database, Engine *engine);

// The shared-port listener over TLS on a free port of 127.0.0.1, owned by the server, under a self-signed P-256
// certificate that openssl makes in the database's folder; nullptr when openssl fails.
TcpListener *startTlsListener(bench_population::EngineDatabase &database, ZureduDovado *server);

// A new web session of the user; its id.
QByteArray createWebSession(ZureduDovado *server, qint64 userId);

// A desktop session of each user, connected over a socket that discards what it is sent, its client speaking the
// protocol version; the sessions in the order of the users. The connections are never pinged out, and the first
// events of the new sessions have gone out when it returns.
QList<UserSession *> connectSessions(ZureduDovado *server, const QList<qint64> &userIds, int clientProtocolVersion);

} // namespace bench_server
