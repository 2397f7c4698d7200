#pragma once

// What the TLS benchmark tools share: plain OpenSSL clients on 127.0.0.1 that the tools run as processes of their
// own, and the driver's small helpers.

#include <QByteArray>
#include <QtGlobal>

#include <openssl/ssl.h>

class QProcess;

namespace tls_bench {

bool setNonBlocking(int fd);
// A client context that never verifies and never resumes: every handshake is a full one. With releaseBuffers the
// connections give their record buffers back while idle (a client process that holds thousands of them).
SSL_CTX *clientContext(bool releaseBuffers = false);
// A TCP connection to 127.0.0.1:port; -1 on failure. A non-blocking one may still be connecting. sourceHost, when
// not 0, is the local IPv4 address (host order) the connection comes from, such as another one of 127.0.0.0/8: the
// server lets one peer address hold only so many connections that have not logged in.
int connectTo(quint16 port, bool blocking, quint32 sourceHost = 0);
// Full handshakes one after another; each sends the frame, closes its sending side and reads until the server
// closes, so that the server has finished with a connection before the next one starts. Prints "done N failures F";
// 0 when every handshake succeeded.
int runHandshakeClient(quint16 port, int count, const QByteArray &frame);

// How the idle clients of runIdleClients behave once their handshake is done.
struct IdleClientOptions
{
    QByteArray frame;         // written after the handshake; empty: nothing is written
    bool awaitAnswer = false; // then read one answer, waiting at most 10 s (a connection without one is kept)
    int inProgress = 32;      // connections between their start and their end of waiting at once
    bool releaseBuffers = false; // as for clientContext
};
// Opens count connections and keeps them idle. Prints "ready N failures F" (with " unanswered U" when answers are
// awaited) once every one is idle or failed, then holds them until standard input closes; returns 0.
int runIdleClients(quint16 port, int count, const IdleClientOptions &options);

// Descriptors for every connection and some to spare: the soft limit raised as far as the hard one allows; the
// limit then in force, -1 when unknown.
qint64 raiseDescriptorLimit();

// The next line the process writes, trimmed; empty when none comes in time.
QByteArray readLineFrom(QProcess *process, int msec = 60000);
bool canConnect(quint16 port);
quint16 freePort();

} // namespace tls_bench
