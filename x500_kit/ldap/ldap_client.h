#pragma once

#include "ldap_values.h"

#include <QObject>

class LdapSearchResults;
class LdapOperationResult;

// An LDAP version 3 client for one connection, plain or TLS from the first byte, on the thread that made it.
// Every operation writes its request and returns at once; answers arrive through the event loop and are
// announced by stateChanged, of the client or of the handle the operation returned. An operation called in a
// state that does not accept it does nothing and returns a null handle.
//
// Every request has an answer time-out (30 s): a bind without an answer puts the client in Error, an
// operation or search without its final answer fails its handle. Connecting, TLS handshake included, may take 15 s.
// A message from the directory may hold 4 MiB at most: a larger one closes the connection (Error).
class LdapClient : public QObject
{
    Q_OBJECT

public:
    enum State {
        Disconnected = 0,
        Connected = 1, // connected (for TLS: the handshake done), not bound
        Bound = 2,
        BindFailed = 3,
        Error = 4, // a socket or TLS error or a time-out; final
    };
    Q_ENUM(State)

    // A new client, Disconnected, as a child of parent.
    static LdapClient *create(QObject *parent);

    // Disconnected only. TLS peers are verified against the trust store of the default TLS configuration.
    virtual void connect(const QString &host, quint16 port, bool useTls) = 0;
    // Connected only. An empty password is refused at once (BindFailed) and nothing is sent: the directory
    // would take it for an unauthenticated bind and answer Success.
    virtual void bind(const QString &dn, const QString &password) = 0;
    // Bound only; the state is Connected at once.
    virtual void unbind() = 0;
    // Bound only. The search is made in pages of 500 entries, so a directory with a size limit still gives all.
    // It fails, with the reason logged, when the directory repeats a paging cookie (it would never end), sends
    // more than 1,000 pages, more than 1,000,000 entries, more than 64 MiB of entries or more entries than the
    // search's size limit.
    virtual LdapSearchResults *search(const LdapSearchParameters &parameters) = 0;
    // Bound only; refused with a critical line when an attribute has no values.
    virtual LdapOperationResult *add(const QString &dn, const QList<LdapAttribute> &attributes) = 0;
    virtual LdapOperationResult *deleteEntry(const QString &dn) = 0;
    virtual LdapOperationResult *compare(const QString &dn, const QString &attributeDescription,
                                         const QByteArray &assertionValue) = 0;
    // An empty newSuperior means none.
    virtual LdapOperationResult *modifyDN(const QString &dn, const QString &newRdn, bool deleteOldRdn,
                                          const QString &newSuperior) = 0;
    // Bound only; refused with a critical line when an option's attribute has no values.
    virtual LdapOperationResult *modify(const QString &dn, const QList<LdapModifyOption> &options) = 0;
    virtual State state() const = 0;

signals:
    void stateChanged();

protected:
    using QObject::QObject;
};

// The handle of one search, a child of its client. InProgress until the directory's final answer: Finished when
// that answer says Success, Failed when it reports an error, when no answer came in time, or when the client
// left Connected and Bound first. Entries received before a failure stay readable.
class LdapSearchResults : public QObject
{
    Q_OBJECT

public:
    enum State { InProgress = 0, Finished = 1, Failed = 2 };
    Q_ENUM(State)

    const LdapSearchParameters &parameters() const { return m_parameters; }

    virtual LdapClient *client() const = 0;
    virtual State state() const = 0;
    virtual const QList<LdapSearchResultEntry> &entries() const = 0;
    // The result of the final answer; the null result until it arrives.
    virtual const LdapResult &result() const = 0;

signals:
    void stateChanged();

protected:
    LdapSearchResults(const LdapSearchParameters &parameters, QObject *parent)
        : QObject(parent)
        , m_parameters(parameters)
    {
    }

private:
    LdapSearchParameters m_parameters;
};

// The handle of one add, delete, compare, modify-DN or modify, a child of its client. Finished with the
// directory's result (which the caller inspects), or Failed as a search handle fails.
class LdapOperationResult : public QObject
{
    Q_OBJECT

public:
    enum State { InProgress = 0, Finished = 1, Failed = 2 };
    Q_ENUM(State)

    virtual LdapClient *client() const = 0;
    virtual State state() const = 0;
    virtual const LdapResult &result() const = 0;

signals:
    void stateChanged();

protected:
    using QObject::QObject;
};
