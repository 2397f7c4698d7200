// Feeds arbitrary bytes to the BER reader and to the directory client's message framing, as a directory server
// could send them. A list that parses must consist of its elements back to back; the framing must consume the
// buffer from the front and never grow it; every framed message goes through the response reader.
#include "asn1_arg_list.h"
#include "impl/ldap_message.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void walk(const QByteArray &bytes, int depth)
{
    Asn1ArgList list;
    if (!Asn1ArgList::fromByteArray(bytes, &list))
        return;
    check(list.toByteArray() == bytes);
    QByteArray joined;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QByteArray whole;
        check(list.element(i, true, &whole));
        joined += whole;
        QByteArray contents;
        check(list.element(i, false, &contents));
        check(whole.endsWith(contents));
        qint32 number;
        QString text;
        Asn1ArgList nested;
        list.readInteger(i, &number);
        list.readEnumerated(i, &number);
        list.readOctetString(i, &text);
        if (depth < 8 && (list.readSequence(i, &nested) || list.readSet(i, &nested)))
            walk(nested.toByteArray(), depth + 1);
    }
    check(joined == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    walk(bytes, 0);

    QByteArray buffer = bytes;
    for (;;) {
        const qsizetype before = buffer.size();
        const ldap_impl::LDAPPacket packet = ldap_impl::LDAPPacket::takeFromBuffer(buffer);
        check(buffer.size() <= before);
        if (packet.isNull())
            break;
        check(buffer.size() < before);
        ldap_impl::LDAPMessage::createFromByteArray(packet.contents());
    }
    return 0;
}
