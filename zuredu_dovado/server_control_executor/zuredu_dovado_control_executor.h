#pragma once

#include "host_port.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>

class Engine;

// The server's side of cloud management: a TLS link to the control server that announces the server, answers
// its questions and carries out its commands. Made by the application in cloud mode only; nothing connects before
// start().
class ZureduDovadoControlExecutor : public QObject
{
    Q_OBJECT

public:
    // extraTrustedCertificates: certificates trusted besides the system's trust store for the control server
    // (its own self-signed certificate or a private CA), as the operator names them on the command line.
    static ZureduDovadoControlExecutor *create(Engine *engine, const HostPort &controlServer,
                                               const HostPort &listening,
                                               const QList<QSslCertificate> &extraTrustedCertificates,
                                               QObject *parent);

    virtual void start() = 0;

protected:
    using QObject::QObject;
};
