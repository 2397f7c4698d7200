/*
 * Connects to the directory server of the current options and drives the client from Connected to
 * the bind; the other states are only logged. After a failure the session stays as it is, so
 * whoever made it must delete it and open another to try again.
 */
#include "directory_server_session.h"

#include "directory_server_options.h"
#include "engine.h"
#include "ldap_client.h"
#include "server_property_engine.h"

#include <QDebug>

DirectoryServerSession::DirectoryServerSession(Engine *engine, const QString &dn, const QString &password,
                                               QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_dn(dn)
    , m_password(password)
    , m_ldapClient(LdapClient::create(this))
{
    // Connected before the connection is opened, so that a state change raised during that call is
    // not missed.
    connect(m_ldapClient, &LdapClient::stateChanged, this, &DirectoryServerSession::onClientStateChanged);
    const DirectoryServerOptions options = m_engine->serverPropertyEngine()->directoryServerOptions();
    m_ldapClient->connect(options.hostPort().host(), options.hostPort().port(), options.isSslEnabled());
}

void DirectoryServerSession::onClientStateChanged()
{
    switch (m_ldapClient->state()) {
    case LdapClient::Disconnected:
    case LdapClient::Error:
        qDebug().noquote() << "Directory Server communication failure, DN:" << m_dn;
        return;
    case LdapClient::Connected:
        qDebug().noquote() << "Directory Server binding, DN:" << m_dn;
        // The bind comes later than the constructor, which is why the password is kept as a
        // member.
        m_ldapClient->bind(m_dn, m_password);
        return;
    case LdapClient::Bound:
        qDebug().noquote() << "Directory Server binding success, DN:" << m_dn;
        return;
    case LdapClient::BindFailed:
        qWarning().noquote() << "Directory Server binding failure, DN:" << m_dn;
        return;
    }
}
