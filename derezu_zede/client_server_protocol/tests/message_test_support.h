#pragma once

// What the tests of the message classes share: building argument lists from values, the round trip of a value
// through its wire form, and the refusal of a malformed list.
#include "arg_list.h"
#include "log_capture.h"
#include "message_wires.h"
#include "network_message.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace message_test_support {

// The extremes that round trips exercise.
constexpr qint64 kMinId = std::numeric_limits<qint64>::min();
constexpr qint64 kMaxId = std::numeric_limits<qint64>::max();
constexpr quint32 kMaxRequestId = 4294967295u;
constexpr qint32 kMinInt = std::numeric_limits<qint32>::min();
constexpr qint32 kMaxInt = std::numeric_limits<qint32>::max();

inline QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// Int8 element (a plain qint8 would need a cast at every call).
struct I8 { qint8 value; };
struct I16 { qint16 value; };
struct U16 { quint16 value; };
struct I32 { qint32 value; };
struct U32 { quint32 value; };
struct I64 { qint64 value; };

inline void appendTo(ArgList &args, I8 v) { args.appendInt8(v.value); }
inline void appendTo(ArgList &args, I16 v) { args.appendInt16(v.value); }
inline void appendTo(ArgList &args, U16 v) { args.appendUInt16(v.value); }
inline void appendTo(ArgList &args, I32 v) { args.appendInt32(v.value); }
inline void appendTo(ArgList &args, U32 v) { args.appendUInt32(v.value); }
inline void appendTo(ArgList &args, I64 v) { args.appendInt64(v.value); }
inline void appendTo(ArgList &args, bool v) { args.appendBool(v); }
inline void appendTo(ArgList &args, const char *v) { args.appendString(QString::fromUtf8(v)); }
inline void appendTo(ArgList &args, const QString &v) { args.appendString(v); }
inline void appendTo(ArgList &args, const QStringList &v) { args.appendStringList(v); }
inline void appendTo(ArgList &args, const QByteArray &v) { args.appendByteArray(v); }
inline void appendTo(ArgList &args, const QList<qint64> &v) { args.appendInt64List(v); }
inline void appendTo(ArgList &args, const QList<qint16> &v) { args.appendInt16List(v); }
inline void appendTo(ArgList &args, const QList<qint8> &v) { args.appendInt8List(v); }

// makeArgs(I32{7}, "ann", QByteArray("x"), true): a list of those elements in order.
template <typename... Values>
ArgList makeArgs(const Values &...values)
{
    ArgList args;
    (appendTo(args, values), ...);
    return args;
}

// The list as a peer receives it: serialized and parsed again.
inline ArgList reparsed(const ArgList &args)
{
    ArgList parsed;
    EXPECT_TRUE(ArgList::fromByteArray(args.toByteArray(), &parsed));
    return parsed;
}

// value -> toArgs -> bytes -> fromArgs gives an equal value (the same wire bytes) with the same debug text and no
// log line; the message factory does the same from the payload, plain and compressed.
template <typename Class>
void expectRoundTrip(const Class &message)
{
    SCOPED_TRACE(message.toString().toStdString());
    ASSERT_FALSE(message.isNull());
    const QByteArray bytes = message.toArgs().toByteArray();
    LogCapture log;
    const Class decoded = Class::fromArgs(reparsed(message.toArgs()));
    EXPECT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.toArgs().toByteArray(), bytes);
    EXPECT_EQ(decoded.toString(), message.toString());
    if constexpr (requires { message.requestId(); }) {
        EXPECT_EQ(decoded.requestId(), message.requestId());
    }
    for (const bool compress : {false, true}) {
        const std::unique_ptr<client_server_protocol::NetworkMessage> viaFactory(
            client_server_protocol::NetworkMessage::createFromByteArray(message.toByteArray(compress)));
        ASSERT_TRUE(viaFactory);
        EXPECT_EQ(viaFactory->type(), message.type());
        EXPECT_EQ(viaFactory->toArgs().toByteArray(), bytes);
        EXPECT_EQ(viaFactory->toString(), message.toString());
    }
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

template <typename... Messages>
void expectRoundTrips(const Messages &...messages)
{
    (expectRoundTrip(messages), ...);
}

// fromArgs refuses the list: the null object, and as many critical lines as given, one of which (the failure
// record) contains recordPart.
template <typename Class>
void expectRefused(const ArgList &args, const QString &recordPart = QStringLiteral("Wrong args:"),
                   int criticalLines = 1)
{
    SCOPED_TRACE(args.toString().toStdString());
    LogCapture log;
    const Class decoded = Class::fromArgs(args);
    EXPECT_TRUE(decoded.isNull());
    EXPECT_EQ(decoded.toArgs().toByteArray(), Class().toArgs().toByteArray());
    EXPECT_EQ(log.criticalCount(), criticalLines) << log.text().toStdString();
    EXPECT_EQ(log.count(QtCriticalMsg, recordPart), 1) << log.text().toStdString();
}

// Refused because the serializer of a carried record refused its bytes: its own critical line, then the failure
// record.
template <typename Class>
void expectRefusedBySerializer(const ArgList &args)
{
    expectRefused<Class>(args, QStringLiteral("Wrong args:"), 2);
}

// Ids as the wire packs them: 8 little-endian bytes each.
inline QByteArray packedIds(const QList<qint64> &ids)
{
    QByteArray bytes(ids.size() * 8, Qt::Uninitialized);
    for (qsizetype i = 0; i < ids.size(); ++i)
        qToLittleEndian<qint64>(ids.at(i), bytes.data() + 8 * i);
    return bytes;
}

// A row of a table of malformed lists: what is wrong, the refusal to expect (expectRefused<Class> or one like it)
// and the list.
struct RefusedCase {
    const char *what;
    void (*refuse)(const ArgList &, const QString &, int);
    ArgList args;
};

// fromArgs accepts the list; the decoded object is returned for the caller's checks.
template <typename Class>
Class expectDecoded(const ArgList &args)
{
    const Class decoded = Class::fromArgs(args);
    EXPECT_FALSE(decoded.isNull()) << decoded.toString().toStdString();
    return decoded;
}

} // namespace message_test_support
