/*
 * Checks how a message's reactions are grouped by text, changed by a user and carried through
 * their byte form. The helpers work from both ends: one builds stored bytes directly, so a test
 * can feed in data that the setter would not produce, and the other flattens the groups into a
 * short string that shows group order and user order at once. Changes go through the setter, which
 * reads the clock itself, so the tests compare times instead of fixing them.
 */
#include "arg_list.h"
#include "log_capture.h"
#include "props_bytes.h"
#include "text_message_user_reactions.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// A stored value, groups and reactions in the order given: (text, [(user, time)...])...
QByteArray stored(const QList<std::pair<QString, QList<std::pair<qint64, qint64>>>> &groups)
{
    // Each count precedes its items. Nothing is sorted or filtered here, so null reactions and odd
    // orders reach the reader as given.
    ArgList args;
    args.appendInt32(qint32(groups.size()));
    for (const auto &group : groups) {
        args.appendString(group.first);
        args.appendInt32(qint32(group.second.size()));
        for (const auto &reaction : group.second) {
            args.appendInt64(reaction.first);
            args.appendInt64(reaction.second);
        }
    }
    return args.toByteArray();
}

// The groups as "text:user,user|text:user".
QString shape(const TextMessageUserReactions &reactions)
{
    QStringList groups;
    for (const TextMessageUserReactions::Group &group : reactions.groups()) {
        QStringList users;
        for (const TextMessageUserReaction &reaction : group)
            users << QString::number(reaction.userId());
        // A group can be empty after reading, and first() needs an element, so such a group is
        // shown as a bare ":".
        groups << (group.isEmpty() ? QString() : group.first().reactionUnicodeText()) + ':' + users.join(',');
    }
    return groups.join('|');
}

} // namespace

TEST(TextMessageUserReactions, ByteFormOfTheWorkedExample)
{
    // 06 marks a 32-bit number, 1A a text with its length, 08 a 64-bit number, all little-endian:
    // one group, "ok", one reaction, user 5, time 0x3E8 = 1000. That is 5 + 7 + 5 + 9 + 9 = 35
    // bytes.
    const QByteArray example = hexBytes("06 01 00 00 00 1A 02 00 00 00 6F 6B 06 01 00 00 00"
                                        " 08 05 00 00 00 00 00 00 00 08 E8 03 00 00 00 00 00 00");
    ASSERT_EQ(example.size(), 35);
    const TextMessageUserReactions reactions = TextMessageUserReactions::fromByteArray(example);
    ASSERT_EQ(reactions.groups().size(), 1);
    EXPECT_EQ(reactions.groups().first().first(), TextMessageUserReaction("ok", 5, 1000));
    EXPECT_EQ(reactions.toByteArray(), example);

    // No reactions means no bytes at all, not a stored count of zero.
    EXPECT_TRUE(TextMessageUserReactions().toByteArray().isEmpty());
    EXPECT_EQ(TextMessageUserReactions::fromByteArray(QByteArray()), TextMessageUserReactions());
}

TEST(TextMessageUserReactions, SettingTogglingAndMoving)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    TextMessageUserReactions reactions;
    reactions.setUserReaction(1, "X");
    reactions.setUserReaction(1, "X");
    EXPECT_TRUE(reactions.groups().isEmpty()) << "the same reaction again takes it back";

    // A user has one reaction at a time: choosing Y takes user 1 out of X, and the emptied X group
    // goes too.
    reactions.setUserReaction(1, "X");
    reactions.setUserReaction(1, "Y");
    EXPECT_EQ(shape(reactions), "Y:1");
    EXPECT_GE(reactions.groups().first().first().createdUtcMillis(), before);

    TextMessageUserReactions three;
    three.setUserReaction(1, "X");
    three.setUserReaction(2, "Y");
    three.setUserReaction(3, "Y");
    // Oldest first; within one millisecond the newest insertion goes first.
    const TextMessageUserReactions::Group &y = three.groups().first();
    // Y with two users stands before X with one, although X was made first.
    ASSERT_EQ(y.size(), 2);
    // Users 2 and 3 may get equal times on a fast run, which reverses their order, so the expected
    // text depends on the clock.
    const bool sameMillisecond = y.at(0).createdUtcMillis() == y.at(1).createdUtcMillis();
    EXPECT_EQ(shape(three), sameMillisecond ? "Y:3,2|X:1" : "Y:2,3|X:1");
    const QString before3 = shape(three);

    // A negative user and an empty reaction from a user who has none both leave the groups alone;
    // the empty text removes a reaction only where one exists, as for user 2 below.
    three.setUserReaction(-1, "X");
    three.setUserReaction(4, "");
    EXPECT_EQ(shape(three), before3);
    three.setUserReaction(2, "");
    EXPECT_EQ(shape(three), "Y:3|X:1");

    // Letter case and normalisation form make different texts.
    TextMessageUserReactions texts;
    texts.setUserReaction(1, "ok");
    texts.setUserReaction(2, "OK");
    texts.setUserReaction(3, QString::fromUtf8("\xC3\xA9"));  // é, composed
    texts.setUserReaction(4, QString::fromUtf8("e\xCC\x81")); // é, decomposed
    EXPECT_EQ(texts.groups().size(), 4);
}

TEST(TextMessageUserReactions, StoredValuesAreReadAsTheyAre)
{
    // Stored order is kept; reactions are sorted by time; null reactions are dropped.
    const TextMessageUserReactions read = TextMessageUserReactions::fromByteArray(
        stored({{"A", {{1, 50}}}, {"B", {{3, 30}, {-4, 10}, {2, 20}}}}));
    // In B, the times 30, 10, 20 lose the entry of user -4 and sort to 20, 30, giving users 2, 3.
    EXPECT_EQ(shape(read), "A:1|B:2,3");

    // An empty reaction of a user without one changes nothing, not even the group order.
    TextMessageUserReactions unchanged = read;
    unchanged.setUserReaction(9, "");
    EXPECT_EQ(unchanged, read);
    EXPECT_EQ(shape(unchanged), "A:1|B:2,3");

    // A user joining a group goes before the first reaction that is not older.
    TextMessageUserReactions joined = read;
    // The new reaction carries the current time, far later than 50, so 7 lands after 1.
    joined.setUserReaction(7, "A");
    EXPECT_EQ(shape(joined), "A:1,7|B:2,3");
}

TEST(TextMessageUserReactions, GroupOfNullReactions)
{
    LogCapture log;
    TextMessageUserReactions reactions =
        TextMessageUserReactions::fromByteArray(stored({{"", {{1, 10}}}, {"Z", {{-1, 5}}}, {"W", {{2, 7}}}}));
    // An empty text or a negative user makes a reaction null. Reading drops the reaction but keeps
    // its group, so positions survive until the next change, which removes the empty groups.
    EXPECT_EQ(shape(reactions), ":|:|W:2");
    // Written back as groups with the empty text and no reactions.
    EXPECT_EQ(reactions.toByteArray(), stored({{"", {}}, {"", {}}, {"W", {{2, 7}}}}));
    reactions.setUserReaction(3, "W");
    EXPECT_EQ(shape(reactions), "W:2,3");
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(TextMessageUserReactions, UnreadableBytesGiveNoReactions)
{
    // The counts promise far more than the bytes hold, so reading has to stop at the first missing
    // element.
    ArgList huge;
    huge.appendInt32(std::numeric_limits<qint32>::max());
    huge.appendString("x");
    huge.appendInt32(std::numeric_limits<qint32>::max());
    ArgList negative;
    negative.appendInt32(-5);
    negative.appendString("ignored");
    // In the first case byte 0 is the type mark and byte 1 the low byte of the group count, so
    // replacing byte 1 turns one group into two.
    const struct {
        const char *name;
        QByteArray bytes;
        int criticalLines;
    } cases[] = {
        {"count says two groups, one stored",
         stored({{"A", {{1, 1}}}}).replace(1, 1, QByteArray(1, 2)), 1},
        {"not an argument list", hexBytes("ff ff"), 1},
        {"huge counts without data", huge.toByteArray(), 1},
        {"negative count reads as none", negative.toByteArray(), 0},
    };
    for (const auto &c : cases) {
        // A new capture for each case keeps the counts from adding up.
        LogCapture log;
        EXPECT_TRUE(TextMessageUserReactions::fromByteArray(c.bytes).groups().isEmpty()) << c.name;
        EXPECT_EQ(log.criticalCount(), c.criticalLines) << c.name;
    }
}
