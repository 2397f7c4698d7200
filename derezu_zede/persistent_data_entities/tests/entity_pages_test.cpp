/*
 * Checks how a map from entity ids to modification times is cut into pages, each with its first
 * id, last id and checksum, and how sub-maps, id ranges and id helpers behave at their edges. Most
 * page tests build a map of consecutive ids, page it and compare bounds or digests. Two maps can
 * thus be compared page by page, since a changed time shows up just in the page that holds its id.
 */
#include "entity_id_to_last_modified_map.h"
#include "entity_id_util.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

// Each time is ten times its id, so (1, 3) gives 1:10, 2:20, 3:30. Both bounds are included, and
// the map is empty when to is below from.
EntityIdToLastModifiedMap mapOfIds(qint64 from, qint64 to)
{
    EntityIdToLastModifiedMap map;
    for (qint64 id = from; id <= to; ++id)
        map.insert(id, id * 10);
    return map;
}

// Drops the checksums, so a failed comparison shows just the id bounds in page order.
QList<std::pair<qint64, qint64>> pageIds(const EntityPageList &pages)
{
    QList<std::pair<qint64, qint64>> ids;
    for (const EntityPage &page : pages)
        ids.append({page.firstEntityId(), page.lastEntityId()});
    return ids;
}

} // namespace

TEST(EntityPages, PagesCoverTheMapInConsecutiveRuns)
{
    struct Case {
        qsizetype pageSize;
        QList<std::pair<qint64, qint64>> pages;
    };
    // Five ids with page size 2 give 1-2, 3-4 and a short last page 5-5. A size larger than the
    // map gives one page, and a size of zero or below acts like 1.
    const Case cases[] = {
        {2, {{1, 2}, {3, 4}, {5, 5}}},
        {5, {{1, 5}}},
        {9, {{1, 5}}},
        {1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {-3, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
    };
    const EntityIdToLastModifiedMap map = mapOfIds(1, 5);
    for (const Case &c : cases) {
        const EntityPageList pages = EntityIdToLastModifiedMap::toEntityPageList(map, c.pageSize);
        EXPECT_EQ(pageIds(pages), c.pages) << "page size " << c.pageSize;
        // The checksum is the raw SHA-1 digest of 20 bytes, not its hex text of 40 characters.
        for (const EntityPage &page : pages)
            EXPECT_EQ(page.checksum().size(), 20);
    }
    EXPECT_TRUE(EntityIdToLastModifiedMap::toEntityPageList(EntityIdToLastModifiedMap(), 10).isEmpty());
}

TEST(EntityPages, ChecksumsAreSha1OverLittleEndianIdsAndTimes)
{
    // The fixed digests pin the byte layout that goes into the hash. A change in byte order, field
    // width or field order would alter them, and checksums made earlier would no longer match.
    const EntityPageList single = EntityIdToLastModifiedMap::toEntityPageList(EntityIdToLastModifiedMap{{1, 0}}, 10);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single.first().checksum().toHex(), "4188442577fa77f25820d9b2d01cc446e30684ac");

    const EntityPageList pages = mapOfIds(1, 3).toEntityPageList(2);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.at(0).checksum().toHex(), "a0b202b1425a7ff74c64960ae3bbaa5503399c9f");
    EXPECT_EQ(pages.at(1).checksum().toHex(), "3cb4cf495833353977cf001bbd935c3c1c5cb5e4");
    EXPECT_EQ(pages.checksum().toHex(), "77fdc9f57717bf6b7977a2df009ee89669eb306d");
    EXPECT_EQ(pages.toString(), "EntityPageList[{1-2:a0b202b1425a7ff74c64960ae3bbaa5503399c9f}, "
                                "{3-3:3cb4cf495833353977cf001bbd935c3c1c5cb5e4}]");

    // This is the SHA-1 digest of no input, so an empty list still has a defined checksum instead
    // of an empty one.
    EXPECT_EQ(EntityPageList().checksum().toHex(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(EntityPageList().toString(), "EntityPageList[]");
}

TEST(EntityPages, ChangingOneTimeChangesExactlyItsPage)
{
    EntityIdToLastModifiedMap map = mapOfIds(1, 7);
    const EntityPageList before = map.toEntityPageList(3);
    // The pages are 1-3, 4-6 and 7-7. Id 5 is already in the map, so its time is replaced, the
    // bounds stay as they were and just the middle page gets a new checksum.
    map.insert(5, 12345);
    const EntityPageList after = map.toEntityPageList(3);
    // Ends the test here on a wrong size, because at() below needs three pages.
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.at(0), before.at(0));
    EXPECT_NE(after.at(1).checksum(), before.at(1).checksum());
    EXPECT_EQ(after.at(2), before.at(2));
}

TEST(EntityPages, SubMapTakesTheInclusiveRange)
{
    const EntityIdToLastModifiedMap map{{1, 10}, {3, 30}, {5, 50}};
    // The bounds need not be ids in the map: 2..5 takes 3 and 5. A reversed range such as 5..1
    // selects nothing.
    EXPECT_EQ(map.subMap(EntityIdRange(3, 3)), (EntityIdToLastModifiedMap{{3, 30}}));
    EXPECT_EQ(map.subMap(EntityIdRange(2, 5)), (EntityIdToLastModifiedMap{{3, 30}, {5, 50}}));
    EXPECT_TRUE(map.subMap(EntityIdRange(6, 9)).isEmpty());
    EXPECT_TRUE(map.subMap(EntityIdRange(5, 1)).isEmpty());
    EXPECT_EQ(EntityIdToLastModifiedMap::subMap(map, EntityIdRange(0, 100)), map);
}

TEST(EntityPages, IdsAndDebugText)
{
    EXPECT_TRUE(EntityIdToLastModifiedMap::entityIds(EntityIdToLastModifiedMap()).isEmpty());
    EXPECT_EQ(EntityIdToLastModifiedMap::entityIds(EntityIdToLastModifiedMap{{5, 1}, {2, 1}}), (FlatSet<qint64>{2, 5}));
    EXPECT_EQ(EntityIdToLastModifiedMap::toString(EntityIdToLastModifiedMap{{2, 20}, {1, 10}}),
              "EntityIdToLastModifiedMap[1:10, 2:20]");
    EXPECT_EQ(EntityIdToLastModifiedMap::toString(EntityIdToLastModifiedMap()), "EntityIdToLastModifiedMap[]");
}

TEST(EntityIds, RangeContainsAndPrints)
{
    const EntityIdRange range(3, 7);
    EXPECT_TRUE(range.contains(3));
    EXPECT_TRUE(range.contains(7));
    EXPECT_FALSE(range.contains(8));
    EXPECT_FALSE(range.contains(2));
    // A default range contains 0 although it prints as Null and differs from 0..0, so contains()
    // cannot tell whether a range is null.
    EXPECT_TRUE(EntityIdRange().contains(0));
    EXPECT_EQ(range.toString(), "EntityIdRange[3..7]");
    EXPECT_EQ(EntityIdRange().toString(), "EntityIdRange[Null]");
    EXPECT_EQ(EntityIdRange(0, 0), EntityIdRange(0, 0));
    EXPECT_NE(EntityIdRange(0, 0), EntityIdRange());
}

TEST(EntityIds, JoinAndValidity)
{
    EXPECT_EQ(EntityIdUtil::joinIds({}, 10), "");
    EXPECT_EQ(EntityIdUtil::joinIds({1, 22, 333}, 10), "1,22,333");
    // A negative id keeps its minus sign in hex: -255 becomes -ff, not a two's complement pattern.
    EXPECT_EQ(EntityIdUtil::joinIds({255, -255}, 16), "ff,-ff");
    EXPECT_FALSE(EntityIdUtil::isValidEntityId(0));
    EXPECT_FALSE(EntityIdUtil::isValidEntityId(-4));
    EXPECT_TRUE(EntityIdUtil::isValidEntityId(1));

    // A base Qt cannot convert with falls back to decimal instead of producing garbage.
    LogCapture log;
    EXPECT_EQ(EntityIdUtil::joinIds({12, 7}, 0), "12,7");
    // Two ids were joined but one line is logged, so the unusable base is reported once per call
    // and not once per id.
    EXPECT_EQ(log.criticalCount(), 1);
}
