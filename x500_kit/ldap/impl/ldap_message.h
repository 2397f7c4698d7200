#pragma once

#include "asn1_arg_list.h"
#include "ldap_values.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace ldap_impl {

// One LDAP message: the protocol operation with its message id. Requests are written, responses read; the type
// is the operation's application tag number.
class LDAPMessage
{
public:
    enum Type {
        BindRequest = 0,
        BindResponse = 1,
        UnbindRequest = 2,
        SearchRequest = 3,
        SearchResultEntry = 4,
        SearchResultDone = 5,
        ModifyRequest = 6,
        ModifyResponse = 7,
        AddRequest = 8,
        AddResponse = 9,
        DelRequest = 10,
        DelResponse = 11,
        ModifyDNRequest = 12,
        ModifyDNResponse = 13,
        CompareRequest = 14,
        CompareResponse = 15,
    };

    LDAPMessage() = default; // the null message: type and id -1
    LDAPMessage(int type, qint32 messageId);
    virtual ~LDAPMessage() = default;

    bool isNull() const { return m_isNull; }
    int type() const { return m_type; }
    qint32 messageId() const { return m_messageId; }

    // The envelope's contents: the message id, the protocol operation and the controls, if any.
    virtual QByteArray toByteArray() const;
    virtual Asn1Tag protocolOpTag() const;
    virtual Asn1ArgList protocolOpArgs() const = 0;
    // The request's controls ([0]); empty for none.
    virtual Asn1ArgList controls() const { return Asn1ArgList(); }

    // A response made from the contents of one envelope, or none: contents that do not split into elements or
    // lack a message id, or an operation that the client does not read (logged). A response whose operation
    // does not decode is the null message of its class.
    static std::unique_ptr<LDAPMessage> createFromByteArray(const QByteArray &contents);

protected:
    bool m_isNull = true;
    int m_type = -1;
    qint32 m_messageId = -1;
};

class LDAPMessageBindRequest : public LDAPMessage
{
public:
    LDAPMessageBindRequest(qint32 messageId, const QString &dn, const QString &password);
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_dn;
    QString m_password;
};

class LDAPMessageUnbindRequest : public LDAPMessage
{
public:
    explicit LDAPMessageUnbindRequest(qint32 messageId);
    Asn1Tag protocolOpTag() const override;
    Asn1ArgList protocolOpArgs() const override { return Asn1ArgList(); }
};

// The simple paged results control of a search (RFC 2696): the page size and the cookie of the page before.
struct LDAPPagedResults {
    qint32 pageSize = 0; // 0: no control
    QByteArray cookie;

    static const char *const Oid;
};

class LDAPMessageSearchRequest : public LDAPMessage
{
public:
    LDAPMessageSearchRequest(qint32 messageId, const LdapSearchParameters &parameters,
                             const LDAPPagedResults &paging = LDAPPagedResults());
    Asn1ArgList protocolOpArgs() const override;
    Asn1ArgList controls() const override;

private:
    LdapSearchParameters m_parameters;
    LDAPPagedResults m_paging;
};

class LDAPMessageModifyRequest : public LDAPMessage
{
public:
    LDAPMessageModifyRequest(qint32 messageId, const QString &dn, const QList<LdapModifyOption> &options);
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_dn;
    QList<LdapModifyOption> m_options;
};

class LDAPMessageAddRequest : public LDAPMessage
{
public:
    LDAPMessageAddRequest(qint32 messageId, const QString &dn, const QList<LdapAttribute> &attributes);
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_dn;
    QList<LdapAttribute> m_attributes;
};

// Its operation is primitive: the DN's bytes are the contents.
class LDAPMessageDeleteRequest : public LDAPMessage
{
public:
    LDAPMessageDeleteRequest(qint32 messageId, const QString &dn);
    QByteArray toByteArray() const override;
    Asn1Tag protocolOpTag() const override;
    Asn1ArgList protocolOpArgs() const override { return Asn1ArgList(); }

private:
    QString m_dn;
};

class LDAPMessageModifyDNRequest : public LDAPMessage
{
public:
    LDAPMessageModifyDNRequest(qint32 messageId, const QString &dn, const QString &newRdn, bool deleteOldRdn,
                               const QString &newSuperior);
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_dn;
    QString m_newRdn;
    bool m_deleteOldRdn;
    QString m_newSuperior;
};

class LDAPMessageCompareRequest : public LDAPMessage
{
public:
    LDAPMessageCompareRequest(qint32 messageId, const QString &dn, const QString &attributeDescription,
                              const QByteArray &assertionValue);
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_dn;
    QString m_attributeDescription;
    QByteArray m_assertionValue;
};

// Responses are only read: they write no operation.
class LDAPMessageResponse : public LDAPMessage
{
public:
    using LDAPMessage::LDAPMessage;
    Asn1ArgList protocolOpArgs() const override { return Asn1ArgList(); }
};

// The responses that carry only a result: bind, search done, modify, add, delete, modify-DN and compare.
class LDAPMessageResultResponse : public LDAPMessageResponse
{
public:
    LDAPMessageResultResponse() = default;
    // A null result makes the null message.
    LDAPMessageResultResponse(int type, qint32 messageId, const LdapResult &result);
    const LdapResult &result() const { return m_result; }

private:
    LdapResult m_result;
};

class LDAPMessageSearchResultDone : public LDAPMessageResultResponse
{
public:
    LDAPMessageSearchResultDone() = default;
    LDAPMessageSearchResultDone(qint32 messageId, const LdapResult &result, const QByteArray &pagedResultsCookie);
    // The cookie of the next page; empty after the last one or without paging.
    const QByteArray &pagedResultsCookie() const { return m_pagedResultsCookie; }

private:
    QByteArray m_pagedResultsCookie;
};

class LDAPMessageSearchResultEntry : public LDAPMessageResponse
{
public:
    LDAPMessageSearchResultEntry() = default;
    // A null entry makes the null message.
    LDAPMessageSearchResultEntry(qint32 messageId, const LdapSearchResultEntry &entry);
    const LdapSearchResultEntry &entry() const { return m_entry; }

private:
    LdapSearchResultEntry m_entry;
};

// The outer envelope of one message: a SEQUENCE.
class LDAPPacket
{
public:
    LDAPPacket() = default; // the null packet
    static LDAPPacket fromMessage(const LDAPMessage &message);

    bool isNull() const { return m_isNull; }
    const QByteArray &contents() const { return m_contents; }
    QByteArray toByteArray() const;

    // Takes the first complete message out of the front of buffer and gives its contents; the null packet
    // while none is complete. Bytes before the first SEQUENCE identifier are dropped (a buffer of more than
    // 1024 bytes without one is emptied), and so is an identifier whose length is refused. Only the first
    // message's header is read, so the cost is linear in the bytes received. A header that declares more than
    // maxContentsSize bytes gives the null packet with *isTooLarge set, the buffer left as it was: nothing after
    // it can be read.
    static LDAPPacket takeFromBuffer(QByteArray &buffer, qsizetype maxContentsSize = MaxContentsSize,
                                     bool *isTooLarge = nullptr);

    // The most a message of the wire form may declare.
    static constexpr qsizetype MaxContentsSize = 0x7FFFFFFF;

private:
    bool m_isNull = true;
    QByteArray m_contents;
};

class LDAPUtils
{
public:
    // The null result, with a critical line, when the elements are not code, matched DN and message.
    static LdapResult asn1ArgsToLDAPResult(const Asn1ArgList &args);
    static LdapSearchResultEntry asn1ArgsToLdapSearchResultEntry(const Asn1ArgList &args);
    static LdapAttribute asn1ArgsToLdapAttribute(const Asn1ArgList &args);
    static Asn1ArgList ldapAttributeToAsn1Args(const LdapAttribute &attribute);
    // The cookie of the paged results control among the response controls; empty when there is none.
    static QByteArray pagedResultsCookie(const QByteArray &controls);
};

} // namespace ldap_impl
