/*
 * Makes the concrete client, so callers depend only on the interface.
 */
#include "ldap_client.h"

#include "impl/ldap_client_impl.h"

LdapClient *LdapClient::create(QObject *parent)
{
    return new ldap_impl::LDAPClientImpl(parent);
}
