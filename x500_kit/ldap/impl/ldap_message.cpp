/*
 * Translates between LDAP messages and their BER bytes. For a request, a message class lists its
 * fields in protocolOpArgs(), toByteArray() joins id, operation and controls, and LDAPPacket wraps
 * them in the outer SEQUENCE. In the other direction LDAPPacket::takeFromBuffer() cuts one message
 * out of the received bytes, and createFromByteArray() picks the response class by its tag and
 * fills it through LDAPUtils. Input that cannot be parsed yields a null object or pointer instead
 * of an exception, and callers have to check for it.
 */
#include "ldap_message.h"

#include "asn1_length.h"

#include <QDebug>

namespace ldap_impl {

// Names the paged results control in both directions: controls() sends it, and
// pagedResultsCookie() looks for it in the answer.
const char *const LDAPPagedResults::Oid = "1.2.840.113556.1.4.319";

// A message starts out as not null; the response classes make themselves null again when their
// parsed part is null.
LDAPMessage::LDAPMessage(int type, qint32 messageId)
    : m_isNull(false)
    , m_type(type)
    , m_messageId(messageId)
{
}

// Gives the contents of the message without the outer SEQUENCE header, which
// LDAPPacket::toByteArray() adds. LDAP fixes the order: id, operation, then controls.
QByteArray LDAPMessage::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    Asn1ArgList envelope;
    envelope.appendInteger(m_messageId);
    envelope.appendElement(protocolOpTag(), protocolOpArgs().toByteArray());
    const Asn1ArgList requestControls = controls();
    // Controls are optional in LDAP: without any, the [0] element is left out altogether.
    if (requestControls.size() > 0)
        envelope.appendContextConstructed(0, requestControls);
    return envelope.toByteArray();
}

// The message type doubles as the application tag number on the wire, so the enum values must stay
// those of the LDAP standard. The 1 marks a constructed element; operations whose content is not a
// list of fields override this.
Asn1Tag LDAPMessage::protocolOpTag() const
{
    return Asn1Tag(Asn1Tag::Application, 1, quint32(m_type));
}

LDAPMessageBindRequest::LDAPMessageBindRequest(qint32 messageId, const QString &dn, const QString &password)
    : LDAPMessage(BindRequest, messageId)
    , m_dn(dn)
    , m_password(password)
{
}

Asn1ArgList LDAPMessageBindRequest::protocolOpArgs() const
{
    Asn1ArgList args;
    // The LDAP protocol version.
    args.appendInteger(3);
    args.appendOctetString(m_dn);
    args.appendContextPrimitive(0, m_password); // simple authentication
    return args;
}

LDAPMessageUnbindRequest::LDAPMessageUnbindRequest(qint32 messageId)
    : LDAPMessage(UnbindRequest, messageId)
{
}

// An unbind has no content, so its tag is primitive.
Asn1Tag LDAPMessageUnbindRequest::protocolOpTag() const
{
    return Asn1Tag(Asn1Tag::Application, 0, UnbindRequest);
}

LDAPMessageSearchRequest::LDAPMessageSearchRequest(qint32 messageId, const LdapSearchParameters &parameters,
                                                   const LDAPPagedResults &paging)
    : LDAPMessage(SearchRequest, messageId)
    , m_parameters(parameters)
    , m_paging(paging)
{
}

// The fields are read by position, so they must stay in the order of the LDAP SearchRequest, with
// the filter between typesOnly and the attribute list. Scope and alias handling go out as their
// plain enum numbers, which must therefore match the protocol's.
Asn1ArgList LDAPMessageSearchRequest::protocolOpArgs() const
{
    Asn1ArgList args;
    const LdapSearchFilter *filter = m_parameters.filter.data();
    if (!filter)
        return args;
    args.appendOctetString(m_parameters.baseObject);
    args.appendEnumerated(qint32(m_parameters.scope));
    args.appendEnumerated(qint32(m_parameters.derefAliases));
    args.appendInteger(m_parameters.sizeLimit);
    args.appendInteger(m_parameters.timeLimit);
    args.appendBoolean(m_parameters.typesOnly);
    // The filter's type is both its context tag and the key to the class it is cast to, so the two
    // must agree. Type 3, an equality match, holds an attribute and a value and is constructed;
    // type 7, a presence test, is just the attribute name and is primitive.
    if (filter->type == 3) {
        const auto *equality = static_cast<const LdapSearchEqualityMatchFilter *>(filter);
        Asn1ArgList assertion;
        assertion.appendOctetString(equality->attributeDescription);
        assertion.appendOctetString(equality->assertionValue);
        args.appendContextConstructed(3, assertion);
    } else if (filter->type == 7) {
        args.appendContextPrimitive(7, static_cast<const LdapSearchPresentFilter *>(filter)->attributeDescription);
    }
    Asn1ArgList attributes;
    for (const QString &attribute : m_parameters.attributes)
        attributes.appendOctetString(attribute);
    // Sent even when empty: in LDAP an empty list asks for all user attributes.
    args.appendSequence(attributes);
    return args;
}

Asn1ArgList LDAPMessageSearchRequest::controls() const
{
    Asn1ArgList controls;
    // A page size of 0 or less leaves the control out, and the search is not paged.
    if (m_paging.pageSize <= 0)
        return controls;
    Asn1ArgList value;
    value.appendInteger(m_paging.pageSize);
    value.appendOctetString(m_paging.cookie);
    // The control's value is an octet string that holds a complete SEQUENCE. toByteArray() on
    // value alone would give the two fields without a header, hence the extra list around it. A
    // page size of 500 with an empty cookie becomes 30 06 02 02 01 F4 04 00.
    Asn1ArgList valueSequence;
    valueSequence.appendSequence(value);
    // Not critical: a directory without paging answers the whole search at once, which is what we want then.
    Asn1ArgList control;
    control.appendOctetString(QByteArray(LDAPPagedResults::Oid));
    control.appendOctetString(valueSequence.toByteArray());
    controls.appendSequence(control);
    return controls;
}

LDAPMessageModifyRequest::LDAPMessageModifyRequest(qint32 messageId, const QString &dn,
                                                   const QList<LdapModifyOption> &options)
    : LDAPMessage(ModifyRequest, messageId)
    , m_dn(dn)
    , m_options(options)
{
}

Asn1ArgList LDAPMessageModifyRequest::protocolOpArgs() const
{
    // The changes keep the order of the options, which is the order in which an LDAP directory
    // applies them.
    Asn1ArgList changes;
    for (const LdapModifyOption &option : m_options) {
        Asn1ArgList change;
        change.appendEnumerated(option.operation);
        change.appendSequence(LDAPUtils::ldapAttributeToAsn1Args(option.attribute));
        changes.appendSequence(change);
    }
    Asn1ArgList args;
    args.appendOctetString(m_dn);
    args.appendSequence(changes);
    return args;
}

LDAPMessageAddRequest::LDAPMessageAddRequest(qint32 messageId, const QString &dn,
                                             const QList<LdapAttribute> &attributes)
    : LDAPMessage(AddRequest, messageId)
    , m_dn(dn)
    , m_attributes(attributes)
{
}

Asn1ArgList LDAPMessageAddRequest::protocolOpArgs() const
{
    Asn1ArgList attributes;
    for (const LdapAttribute &attribute : m_attributes)
        attributes.appendSequence(LDAPUtils::ldapAttributeToAsn1Args(attribute));
    Asn1ArgList args;
    args.appendOctetString(m_dn);
    args.appendSequence(attributes);
    return args;
}

LDAPMessageDeleteRequest::LDAPMessageDeleteRequest(qint32 messageId, const QString &dn)
    : LDAPMessage(DelRequest, messageId)
    , m_dn(dn)
{
}

// A delete request is the bare DN, not a list of fields, so it is written directly as the content
// of the operation element. This override also leaves out controls(), so a control added to
// deletes would have to be appended here.
QByteArray LDAPMessageDeleteRequest::toByteArray() const
{
    Asn1ArgList envelope;
    envelope.appendInteger(m_messageId);
    envelope.appendElement(protocolOpTag(), m_dn.toUtf8());
    return envelope.toByteArray();
}

Asn1Tag LDAPMessageDeleteRequest::protocolOpTag() const
{
    return Asn1Tag(Asn1Tag::Application, 0, DelRequest);
}

LDAPMessageModifyDNRequest::LDAPMessageModifyDNRequest(qint32 messageId, const QString &dn, const QString &newRdn,
                                                       bool deleteOldRdn, const QString &newSuperior)
    : LDAPMessage(ModifyDNRequest, messageId)
    , m_dn(dn)
    , m_newRdn(newRdn)
    , m_deleteOldRdn(deleteOldRdn)
    , m_newSuperior(newSuperior)
{
}

Asn1ArgList LDAPMessageModifyDNRequest::protocolOpArgs() const
{
    Asn1ArgList args;
    args.appendOctetString(m_dn);
    args.appendOctetString(m_newRdn);
    args.appendBoolean(m_deleteOldRdn);
    // Leaving out the new superior keeps the entry under its present parent: cn=a,ou=x with the
    // new RDN cn=b becomes cn=b,ou=x. An empty string would instead be sent as a parent with an
    // empty name.
    if (!m_newSuperior.isEmpty())
        args.appendContextPrimitive(0, m_newSuperior);
    return args;
}

LDAPMessageCompareRequest::LDAPMessageCompareRequest(qint32 messageId, const QString &dn,
                                                     const QString &attributeDescription,
                                                     const QByteArray &assertionValue)
    : LDAPMessage(CompareRequest, messageId)
    , m_dn(dn)
    , m_attributeDescription(attributeDescription)
    , m_assertionValue(assertionValue)
{
}

Asn1ArgList LDAPMessageCompareRequest::protocolOpArgs() const
{
    Asn1ArgList assertion;
    assertion.appendOctetString(m_attributeDescription);
    assertion.appendOctetString(m_assertionValue);
    Asn1ArgList args;
    args.appendOctetString(m_dn);
    args.appendSequence(assertion);
    return args;
}

LDAPMessageResultResponse::LDAPMessageResultResponse(int type, qint32 messageId, const LdapResult &result)
    : LDAPMessageResponse(type, messageId)
    , m_result(result)
{
    // A result that could not be parsed must not be taken for an answer. Request ids start at 1,
    // so -1 matches no handle, and the type -1 keeps the client from taking it for its bind
    // answer. The request then goes on waiting until its time-out.
    if (result.isNull()) {
        m_isNull = true;
        m_type = -1;
        m_messageId = -1;
    }
}

LDAPMessageSearchResultDone::LDAPMessageSearchResultDone(qint32 messageId, const LdapResult &result,
                                                         const QByteArray &pagedResultsCookie)
    : LDAPMessageResultResponse(SearchResultDone, messageId, result)
    , m_pagedResultsCookie(pagedResultsCookie)
{
}

LDAPMessageSearchResultEntry::LDAPMessageSearchResultEntry(qint32 messageId, const LdapSearchResultEntry &entry)
    : LDAPMessageResponse(SearchResultEntry, messageId)
    , m_entry(entry)
{
    // The same rule as for a null result: with id -1 no search picks the entry up.
    if (entry.isNull()) {
        m_isNull = true;
        m_type = -1;
        m_messageId = -1;
    }
}

// Takes the contents that takeFromBuffer() returned, without the outer header. Returns nullptr
// when the structure is broken or the operation is not handled; when only the result or entry
// inside is unreadable, it returns a message that is itself null.
std::unique_ptr<LDAPMessage> LDAPMessage::createFromByteArray(const QByteArray &contents)
{
    Asn1ArgList envelope;
    if (!Asn1ArgList::fromByteArray(contents, &envelope))
        return nullptr;
    qint32 messageId = 0;
    QByteArray operation;
    // The operation is fetched in two forms: this one is for the log line below, the later one,
    // without the header, is parsed into fields.
    if (!envelope.readInteger(0, &messageId) || !envelope.element(1, true, &operation))
        return nullptr;
    Asn1Tag tag;
    QByteArray operationContents;
    Asn1ArgList args;
    if (!envelope.tag(1, &tag) || !envelope.element(1, false, &operationContents)
        || !Asn1ArgList::fromByteArray(operationContents, &args))
        return nullptr;

    const bool isApplication = tag.tagClass == Asn1Tag::Application;
    // A tag of another class can carry the same number as a response, so such tags are mapped to
    // -1 and end in the default branch.
    switch (isApplication ? int(tag.number) : -1) {
    case BindResponse:
    case ModifyResponse:
    case AddResponse:
    case DelResponse:
    case ModifyDNResponse:
    case CompareResponse:
        // These answers begin with the same three result fields, so one class serves them all;
        // fields after those are not read.
        return std::make_unique<LDAPMessageResultResponse>(int(tag.number), messageId,
                                                           LDAPUtils::asn1ArgsToLDAPResult(args));
    case SearchResultDone: {
        // The controls follow the operation; only the paged results cookie is of interest, others are ignored.
        QByteArray controls;
        Asn1Tag controlsTag;
        // Controls are optional. Without them the bytes stay empty, the cookie comes out empty,
        // and the search treats this page as its last.
        if (envelope.tag(2, &controlsTag) && controlsTag == Asn1Tag(Asn1Tag::ContextSpecific, 1, 0))
            envelope.element(2, false, &controls);
        return std::make_unique<LDAPMessageSearchResultDone>(messageId, LDAPUtils::asn1ArgsToLDAPResult(args),
                                                             LDAPUtils::pagedResultsCookie(controls));
    }
    case SearchResultEntry:
        return std::make_unique<LDAPMessageSearchResultEntry>(messageId,
                                                              LDAPUtils::asn1ArgsToLdapSearchResultEntry(args));
    default:
        // Search references also end here, so they are logged and not followed. As no message is
        // emitted for them, they do not restart a search's time-out either.
        qCritical().noquote() << "Unhandled LDAPMessage:" << QString::fromLatin1(operation.toHex(' '));
        return nullptr;
    }
}

LDAPPacket LDAPPacket::fromMessage(const LDAPMessage &message)
{
    LDAPPacket packet;
    packet.m_isNull = false;
    packet.m_contents = message.toByteArray();
    return packet;
}

// An unbind with id 5 has the five content bytes 02 01 05 42 00 and goes out as 30 05 02 01 05 42
// 00.
QByteArray LDAPPacket::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    QByteArray bytes = Asn1Tag::SequenceIdentifier;
    bytes.append(Asn1Length(quint32(m_contents.size())).toByteArray());
    bytes.append(m_contents);
    return bytes;
}

// Removes one complete message from the front of the buffer and returns its contents. A null
// packet means that more bytes are needed, unless isTooLarge is set. Bytes of an incomplete
// message stay in the buffer, so the caller appends new data and calls again.
LDAPPacket LDAPPacket::takeFromBuffer(QByteArray &buffer, qsizetype maxContentsSize, bool *isTooLarge)
{
    if (isTooLarge)
        *isTooLarge = false;
    const char identifier = Asn1Tag::SequenceIdentifier.at(0);
    while (!buffer.isEmpty()) {
        // Bytes before the first SEQUENCE identifier cannot begin a message and are skipped.
        const qsizetype start = buffer.indexOf(identifier);
        if (start < 0) {
            // None of these bytes is an identifier, so no start of a message is lost; the limit
            // keeps such data from growing without end.
            if (buffer.size() > 1024)
                buffer.clear();
            return LDAPPacket();
        }
        if (start > 0)
            buffer.remove(0, start);

        const char *data = buffer.constData();
        const qsizetype size = buffer.size();
        // Wait while the length octets are still arriving.
        if (size < 2)
            return LDAPPacket();
        // In BER a length below 128 fits in this one octet; otherwise its low seven bits say how
        // many length octets follow. For 30 82 01 F4 the count is 2, so 4 bytes must be there
        // before the length can be read. It is then 500, the header takes 4 bytes, and the message
        // is complete at 504.
        const quint8 first = quint8(data[1]);
        const int count = first & 0x7F;
        if ((first & 0x80) && count >= 1 && count <= 4 && size < 2 + count)
            return LDAPPacket();
        qsizetype lengthSize = 0;
        const Asn1Length length = Asn1Length::read(data + 1, size - 1, &lengthSize);
        if (length.isNull()) {
            // A refused length can never be read: drop this identifier and look for the next message.
            buffer.remove(0, 1);
            continue;
        }
        const qsizetype headerSize = 1 + lengthSize;
        // Judged by the declared length, before the body has arrived, so an oversized message is
        // never collected; exactly the maximum is still accepted. The buffer is left as it is, and
        // a further call would meet the same header, so the caller has to give up the connection.
        if (qsizetype(length.value) > maxContentsSize) {
            if (isTooLarge)
                *isTooLarge = true;
            return LDAPPacket();
        }
        // The header is already in the buffer, so the subtraction cannot go below zero.
        if (qsizetype(length.value) > size - headerSize)
            return LDAPPacket();
        LDAPPacket packet;
        packet.m_isNull = false;
        packet.m_contents = buffer.mid(headerSize, length.value);
        // What follows this message stays, and is the start of the next one.
        buffer.remove(0, headerSize + length.value);
        return packet;
    }
    return LDAPPacket();
}

LdapResult LDAPUtils::asn1ArgsToLDAPResult(const Asn1ArgList &args)
{
    qint32 value = 0;
    QString dn;
    QString diagnosticMessage;
    LdapResultCode code;
    // A code that LdapResultCode does not know makes the whole result null, just like a missing
    // field. Elements after the third, such as referrals, are not looked at.
    if (!args.readEnumerated(0, &value) || !args.readOctetString(1, &dn) || !args.readOctetString(2, &diagnosticMessage)
        || !LdapResultCode::fromInt(value, &code)) {
        qCritical() << "Wrong args.";
        return LdapResult();
    }
    return LdapResult(code, dn, diagnosticMessage);
}

// All or nothing: one attribute that cannot be read makes the whole entry null, so an entry is not
// delivered with attributes silently missing.
LdapSearchResultEntry LDAPUtils::asn1ArgsToLdapSearchResultEntry(const Asn1ArgList &args)
{
    QString objectName;
    Asn1ArgList attributeList;
    if (!args.readOctetString(0, &objectName) || !args.readSequence(1, &attributeList))
        return LdapSearchResultEntry();
    QList<LdapAttribute> attributes;
    attributes.reserve(attributeList.size());
    for (qsizetype i = 0; i < attributeList.size(); ++i) {
        Asn1ArgList attributeArgs;
        if (!attributeList.readSequence(i, &attributeArgs))
            return LdapSearchResultEntry();
        const LdapAttribute attribute = asn1ArgsToLdapAttribute(attributeArgs);
        if (attribute.isNull())
            return LdapSearchResultEntry();
        attributes.append(attribute);
    }
    return LdapSearchResultEntry(objectName, attributes);
}

LdapAttribute LDAPUtils::asn1ArgsToLdapAttribute(const Asn1ArgList &args)
{
    QString type;
    Asn1ArgList valueSet;
    if (!args.readOctetString(0, &type) || !args.readSet(1, &valueSet))
        return LdapAttribute();
    // Values stay raw bytes, since LDAP attributes may hold binary data such as certificates.
    QList<QByteArray> values;
    values.reserve(valueSet.size());
    for (qsizetype i = 0; i < valueSet.size(); ++i) {
        QByteArray value;
        if (!valueSet.readOctetString(i, &value))
            return LdapAttribute();
        values.append(value);
    }
    return LdapAttribute(type, values);
}

// The reverse of asn1ArgsToLdapAttribute(), shared by add and modify: the type, then the SET of
// values.
Asn1ArgList LDAPUtils::ldapAttributeToAsn1Args(const LdapAttribute &attribute)
{
    Asn1ArgList values;
    for (const QByteArray &value : attribute.values)
        values.appendOctetString(value);
    Asn1ArgList args;
    args.appendOctetString(attribute.type);
    args.appendSet(values);
    return args;
}

// Returns an empty cookie in every case without a readable one: no controls, no paging control or
// a malformed value. The search takes this as the end of its pages.
QByteArray LDAPUtils::pagedResultsCookie(const QByteArray &controls)
{
    Asn1ArgList list;
    if (!Asn1ArgList::fromByteArray(controls, &list))
        return QByteArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        Asn1ArgList control;
        QByteArray oid;
        if (!list.readSequence(i, &control) || !control.readOctetString(0, &oid) || oid != LDAPPagedResults::Oid)
            continue;
        // The criticality flag may stand between the type and the value.
        QByteArray value;
        // The value is the last element: index 1 in a control of two elements, index 2 when the
        // criticality flag is present.
        if (!control.readOctetString(control.size() - 1, &value))
            return QByteArray();
        Asn1ArgList valueList;
        Asn1ArgList paging;
        QByteArray cookie;
        // The answer's first field is the directory's estimate of the total count, which is not
        // used; the cookie is the second.
        if (Asn1ArgList::fromByteArray(value, &valueList) && valueList.readSequence(0, &paging)
            && paging.readOctetString(1, &cookie))
            return cookie;
        return QByteArray();
    }
    return QByteArray();
}

} // namespace ldap_impl
