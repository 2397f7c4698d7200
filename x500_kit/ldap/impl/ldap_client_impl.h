#pragma once

#include "ldap_client.h"
#include "ldap_message.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

namespace ldap_impl {

class LDAPSocket;

// The client: numbers its requests, writes them to its socket, cuts the received bytes into messages and
// broadcasts each message to itself and to every handle, which pick out their own message id.
class LDAPClientImpl : public LdapClient
{
    Q_OBJECT

public:
    explicit LDAPClientImpl(QObject *parent);
    ~LDAPClientImpl() override;

    void connect(const QString &host, quint16 port, bool useTls) override;
    void bind(const QString &dn, const QString &password) override;
    void unbind() override;
    LdapSearchResults *search(const LdapSearchParameters &parameters) override;
    LdapOperationResult *add(const QString &dn, const QList<LdapAttribute> &attributes) override;
    LdapOperationResult *deleteEntry(const QString &dn) override;
    LdapOperationResult *compare(const QString &dn, const QString &attributeDescription,
                                 const QByteArray &assertionValue) override;
    LdapOperationResult *modifyDN(const QString &dn, const QString &newRdn, bool deleteOldRdn,
                                  const QString &newSuperior) override;
    LdapOperationResult *modify(const QString &dn, const QList<LdapModifyOption> &options) override;
    State state() const override { return m_state; }

    // Asks for the next page of a search; the new request's id, or -1 when the client is not Bound.
    qint32 requestSearchPage(const LdapSearchParameters &parameters, const QByteArray &cookie);

    int answerTimeoutMsec() const { return m_answerTimeoutMsec; }
    // Tests shorten the answer time-out.
    void setAnswerTimeoutMsec(int msec) { m_answerTimeoutMsec = msec; }

    // The most pages, entries and bytes of entries one search takes before it fails; tests lower them.
    int maxSearchPages() const { return m_maxSearchPages; }
    qsizetype maxSearchEntries() const { return m_maxSearchEntries; }
    qsizetype maxSearchBytes() const { return m_maxSearchBytes; }
    void setMaxSearchPages(int pages) { m_maxSearchPages = pages; }
    void setMaxSearchEntries(qsizetype entries) { m_maxSearchEntries = entries; }
    void setMaxSearchBytes(qsizetype bytes) { m_maxSearchBytes = bytes; }

    static constexpr int DefaultAnswerTimeoutMsec = 30000;
    static constexpr int PageSize = 500;
    static constexpr int DefaultMaxSearchPages = 1000;
    static constexpr qsizetype DefaultMaxSearchEntries = 1000000;
    static constexpr qsizetype DefaultMaxSearchBytes = 64 * 1024 * 1024;
    // The largest message taken from the directory: a header that declares more closes the connection.
    static constexpr qsizetype MaxMessageSize = 4 * 1024 * 1024;
    // What is read from the socket at once while a message is incomplete; the socket itself buffers no more.
    static constexpr qsizetype ReadChunkSize = 64 * 1024;

signals:
    void newLDAPMessage(const ldap_impl::LDAPMessage &message);

private slots:
    void onSocketReady();
    void onSocketError();
    void onSocketDisconnected();
    void onSocketReadyRead();
    void onNewLDAPMessage(const ldap_impl::LDAPMessage &message);

private:
    // Takes one message out of the buffer and delivers it; the next one follows on a later turn.
    void readingPass();
    qint32 send(const LDAPMessage &message);
    qint32 takeMessageId() { return m_nextMessageId++; }
    void setState(State state);
    // Cuts every connection of the socket, so nothing more is heard from it.
    void enterError();
    void onBindTimeout();

    State m_state = Disconnected;
    LDAPSocket *m_socket;
    QByteArray m_readBuffer;
    qint32 m_nextMessageId = 1;
    bool m_useTls = false;
    bool m_readingPassQueued = false;
    qint32 m_bindMessageId = -1;
    QTimer m_bindTimer;
    int m_answerTimeoutMsec = DefaultAnswerTimeoutMsec;
    int m_maxSearchPages = DefaultMaxSearchPages;
    qsizetype m_maxSearchEntries = DefaultMaxSearchEntries;
    qsizetype m_maxSearchBytes = DefaultMaxSearchBytes;
};

// A running search: collects its entries and asks for the next page while the directory hands out cookies. A
// directory that hands out a cookie it gave before would be asked for the same pages for ever, and one that never
// stops would fill the memory: the search fails on a repeated cookie, past the client's most pages, entries or
// bytes of entries, or past the search's own size limit, with the reason logged.
class LDAPSearchResultsImpl : public LdapSearchResults
{
    Q_OBJECT

public:
    LDAPSearchResultsImpl(LDAPClientImpl *client, qint32 messageId, const LdapSearchParameters &parameters);

    LdapClient *client() const override { return m_client; }
    State state() const override { return m_state; }
    const QList<LdapSearchResultEntry> &entries() const override { return m_entries; }
    const LdapResult &result() const override { return m_result; }

private slots:
    void onClientStateChanged();
    void onNewLDAPMessage(const ldap_impl::LDAPMessage &message);

private:
    void setState(State state);
    // Logs why the search is given up and fails it.
    void giveUp(const QString &reason);

    LDAPClientImpl *m_client;
    State m_state = InProgress;
    qint32 m_messageId;
    int m_pages = 1;
    qsizetype m_bytes = 0;
    QSet<QByteArray> m_cookies;
    QList<LdapSearchResultEntry> m_entries;
    LdapResult m_result;
    QTimer m_answerTimer;
};

class LDAPOperationResultImpl : public LdapOperationResult
{
    Q_OBJECT

public:
    LDAPOperationResultImpl(LDAPClientImpl *client, qint32 messageId);

    LdapClient *client() const override { return m_client; }
    State state() const override { return m_state; }
    const LdapResult &result() const override { return m_result; }

private slots:
    void onClientStateChanged();
    void onNewLDAPMessage(const ldap_impl::LDAPMessage &message);

private:
    void setState(State state);

    LDAPClientImpl *m_client;
    State m_state = InProgress;
    qint32 m_messageId;
    LdapResult m_result;
    QTimer m_answerTimer;
};

} // namespace ldap_impl
