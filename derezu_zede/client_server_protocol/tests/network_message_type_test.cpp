/*
 * Checks how wire numbers, type values and names map to each other, and what the registry of known
 * types holds. The tests reach a type in two ways: fromInt checks the number and falls back to
 * Unknown with a critical log line, while a static_cast to Value skips that check and keeps the
 * number. A LogCapture has to exist before the call under test, since the tests judge by its lines
 * whether that call logged.
 */
#include "log_capture.h"
#include "network_message_type.h"

#include <gtest/gtest.h>

using client_server_protocol::NetworkMessageType;

namespace {

TEST(NetworkMessageTypeTest, FromIntAcceptsRegistryValuesSilently)
{
    const struct {
        int value;
        const char *name;
    } cases[] = {{0, "Unknown"},
                 {1, "HandshakeRequest"},
                 {6, "InitConnectionResponse"},
                 {70, "ServerErrorEvent"},
                 {78, "InitConnectionRequest"},
                 {425, "CallEndedEvent"},
                 {32512, "NetworkMessageWithCompressedArgsDataMark"}};
    for (const auto &c : cases) {
        LogCapture log;
        const NetworkMessageType type = NetworkMessageType::fromInt(c.value);
        EXPECT_EQ(type.toInt(), c.value);
        EXPECT_EQ(type.name(), QString::fromLatin1(c.name));
        EXPECT_TRUE(log.isEmpty()) << c.value << log.text().toStdString();
    }
}

TEST(NetworkMessageTypeTest, FromIntRefusesNumbersOutsideTheRegistry)
{
    // 5 and 11 are gaps inside the range, 426 is one past 425, and 32511 and 32513 sit on either
    // side of 32512, so a plain range check would let some of these through.
    for (int value : {5, -1, 426, 32513, 32511, 65535, 11}) {
        LogCapture log;
        EXPECT_EQ(NetworkMessageType::fromInt(value), NetworkMessageType(NetworkMessageType::Unknown));
        ASSERT_EQ(log.lines().size(), 1) << value;
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unexpected value: ") + QString::number(value)))
            << log.text().toStdString();
    }
}

TEST(NetworkMessageTypeTest, NameOfAValueOutsideTheRegistryIsItsNumber)
{
    for (int value : {5, -2}) {
        LogCapture log;
        // The cast keeps 5 as the value, where fromInt(5) would have given Unknown, so name()
        // itself has to cope with an unlisted number.
        const NetworkMessageType type(static_cast<NetworkMessageType::Value>(value));
        EXPECT_EQ(type.name(), QString::number(value));
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unexpected m_value:"))) << log.text().toStdString();
        EXPECT_TRUE(log.lines().value(0).text.contains(QString::number(value)));
    }
}

TEST(NetworkMessageTypeTest, OnlyPictureAndMediaTypesAreIncompressible)
{
    const QList<int> incompressible = {20, 51, 132, 161, 162, 163, 165, 176, 209, 245, 247, 378, 380, 394, 395};
    int count = 0;
    for (NetworkMessageType type : NetworkMessageType::allTypes()) {
        EXPECT_EQ(type.isCompressible(), !incompressible.contains(type.toInt())) << type.toInt();
        count += type.isCompressible() ? 0 : 1;
    }
    // The loop visits registered types, so a listed number missing from the registry would go
    // unnoticed there. The count closes that gap, because it must equal the 15 numbers in the
    // list.
    EXPECT_EQ(count, 15);
    EXPECT_TRUE(NetworkMessageType(NetworkMessageType::RoomPictureResponse).isCompressible());
    EXPECT_TRUE(NetworkMessageType(NetworkMessageType::Unknown).isCompressible());
}

TEST(NetworkMessageTypeTest, AllTypesIsTheWholeRegistryAscending)
{
    const FlatSet<NetworkMessageType> &types = NetworkMessageType::allTypes();
    ASSERT_EQ(types.size(), 322);
    EXPECT_EQ(types.values().at(0).toInt(), 0);
    EXPECT_EQ(types.values().at(1).toInt(), 1);
    EXPECT_EQ(types.values().at(320).toInt(), 425);
    EXPECT_EQ(types.values().at(321).toInt(), 32512);
    // Both calls must return the same object, not two equal sets.
    EXPECT_EQ(&types, &NetworkMessageType::allTypes());

    // Every number in between that is not in the set is refused by fromInt, and every name ends as its kind.
    int requests = 0, responses = 0, others = 0;
    LogCapture log;
    for (int value = 0; value <= 32512; ++value) {
        const bool listed = types.contains(NetworkMessageType(static_cast<NetworkMessageType::Value>(value)));
        EXPECT_EQ(NetworkMessageType::fromInt(value).toInt(), listed ? value : 0) << value;
        if (!listed || value == 0 || value == 32512)
            continue;
        const QString name = NetworkMessageType::fromInt(value).name();
        if (name.endsWith(QLatin1String("Request")))
            ++requests;
        else if (name.endsWith(QLatin1String("Response")))
            ++responses;
        else if (name.endsWith(QLatin1String("Event")) || name.endsWith(QLatin1String("Broadcast"))
                 || name.endsWith(QLatin1String("Command")))
            ++others;
    }
    // 135 + 135 + 50 = 320, which is the 322 types less 0 and 32512, skipped above. A type whose
    // name has none of these endings would leave the sum short.
    EXPECT_EQ(requests, 135);
    EXPECT_EQ(responses, 135);
    EXPECT_EQ(others, 50);
}

TEST(NetworkMessageTypeTest, FlatSetOfTypesSortsAndDropsRepeats)
{
    const FlatSet<NetworkMessageType> set(QList<NetworkMessageType>{
        NetworkMessageType::LoginRequest, NetworkMessageType::TcpPingRequest, NetworkMessageType::TcpPingRequest,
        NetworkMessageType::HandshakeRequest});
    // The input numbers are 7, 3, 3 and 1; the repeat goes and the rest come back as 1, 3, 7.
    ASSERT_EQ(set.size(), 3);
    EXPECT_EQ(set.values().at(0).toInt(), 1);
    EXPECT_EQ(set.values().at(1).toInt(), 3);
    EXPECT_EQ(set.values().at(2).toInt(), 7);
}

} // namespace
