// The building blocks of a test-data run on their own: the configuration reader, the cyclic list, the random draws, the
// progress line, characters from file names, user pairs and the text source.

#include "impl/character_source.h"
#include "impl/cyclic_list.h"
#include "impl/private_room_populator.h"
#include "impl/progress_counter.h"
#include "impl/test_data_filler_config.h"
#include "impl/test_data_filler_context.h"
#include "impl/test_data_random_util.h"
#include "impl/text_source.h"
#include "log_capture.h"

#include "user_to_room_relation.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <array>
#include <cstdlib>

using namespace initial_data_filler_impl;

namespace {

// Creates the folders above the file first, because opening a file in a missing folder fails. It
// returns nothing since ASSERT_TRUE can only leave a void function, and a failed ASSERT ends only
// this helper and not the test that called it. The file is closed when the helper returns, so a
// reader that comes next finds the data on disk.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The default folder is only the base for relative directory entries. A failed parse is reported
// with EXPECT_TRUE and not ASSERT_TRUE, since a function with a return value cannot use the
// latter.
TestDataFillerConfig parse(const char *json, const QString &dir = QStringLiteral("/conf"))
{
    TestDataFillerConfig config;
    QString error;
    EXPECT_TRUE(TestDataFillerConfig::fromJson(json, dir, &config, &error)) << error.toStdString();
    return config;
}

} // namespace

TEST(TestDataFillerConfigTest, WrongTypesAndMissingKeysGiveTheDefaults)
{
    // A number counts only when it is whole and fits an int: 12.0 gives 12 while 12.5 gives 0, and
    // 3000000000, above 2147483647, gives 0 and does not wrap round. Negative values pass through
    // unchanged. A top-level array is valid JSON without keys, so it parses and leaves the
    // defaults. The lowest int is written as a subtraction because 2147483648 itself is no int
    // literal.
    const struct {
        const char *json;
        int users;
    } cases[] = {
        {"{}", 0},
        {"[1, 2]", 0},
        {R"({"total_number_of_users": 12.5})", 0},
        {R"({"total_number_of_users": "12"})", 0},
        {R"({"total_number_of_users": true})", 0},
        {R"({"total_number_of_users": null})", 0},
        {R"({"total_number_of_users": 3000000000})", 0},
        {R"({"total_number_of_users": -2147483648})", -2147483647 - 1},
        {R"({"total_number_of_users": -4})", -4},
        {R"({"total_number_of_users": 12.0})", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const TestDataFillerConfig config = parse(c.json);
        EXPECT_EQ(config.totalNumberOfUsers(), c.users);
        EXPECT_TRUE(config.charactersDirs().isEmpty());
        EXPECT_EQ(config.totalNumberOfAttachments(), 0);
    }

    // A plain string where an array is expected gives an empty list, and the other keys of the
    // same object are still read.
    const TestDataFillerConfig config = parse(R"({"characters_dirs": "pictures", "min_users_in_public_room": 2,
        "max_users_in_public_room": 5, "number_of_private_rooms_per_user": 3, "total_number_of_public_rooms": 7,
        "total_number_of_text_messages": 9, "total_number_of_attachments": 4})");
    EXPECT_TRUE(config.charactersDirs().isEmpty());
    // The whole line is compared, so a renamed, added or moved field shows up here. An empty list
    // prints as nothing between the equals sign and the comma.
    EXPECT_EQ(config.toString(),
              "TestDataFillerConfig[m_charactersDirs=, m_publicRoomNamesDirs=, m_textsDirs=, m_attachmentsDirs=, "
              "m_totalNumberOfUsers=0, m_minUsersInPublicRoom=2, m_maxUsersInPublicRoom=5, "
              "m_numberOfPrivateRoomsPerUser=3, m_totalNumberOfPublicRooms=7, m_totalNumberOfTextMessages=9, "
              "m_totalNumberOfAttachments=4]");
}

TEST(TestDataFillerConfigTest, DirectoriesAreTakenFromTheConfigurationsDirectoryUnlessAbsolute)
{
    // Entries keep their order and their duplicates, and ".." is not resolved. The number 5 is not
    // dropped either: it reads as an empty string, which joined to the base gives "/d/".
    const TestDataFillerConfig config =
        parse(R"({"texts_dirs": ["texts", "../more", "/srv/texts", 5, "texts"], "attachments_dirs": ["files"]})",
              QStringLiteral("/d"));
    EXPECT_EQ(config.textsDirs(), QStringList({"/d/texts", "/d/../more", "/srv/texts", "/d/", "/d/texts"}));
    EXPECT_EQ(config.attachmentsDirs(), QStringList({"/d/files"}));
    EXPECT_TRUE(config.publicRoomNamesDirs().isEmpty());

    // Read from a file, the base is the folder of that file: "pictures" in sub/config.json becomes
    // sub/pictures. That folder is never made here, so a directory need not exist to be listed.
    QTemporaryDir dir;
    writeFile(dir.filePath("sub/config.json"), R"({"characters_dirs": ["pictures"]})");
    const TestDataFillerConfig read = TestDataFillerConfig::fromJsonConfigFile(dir.filePath("sub/config.json"));
    EXPECT_EQ(read.charactersDirs(), QStringList({dir.filePath("sub/pictures")}));
}

TEST(TestDataFillerConfigDeathTest, AConfigurationThatCannotBeUsedEndsTheProcess)
{
    // In this style each death case starts the test program anew instead of going on from a fork,
    // so everything above the case runs again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A child that runs one of the cases runs this test again up to that case and exits inside it, past the
    // folder's destructor: it removes its own folder as it exits.
    static QString folderOfThisProcess;
    // std::atexit takes a plain function pointer, so the lambda cannot capture the path and reads
    // it from this static. The string is declared before the handler is registered and is
    // therefore destroyed after the handler has run. It is assigned on each run, so a repeated
    // test leaves the latest folder here.
    folderOfThisProcess = dir.path();
    // Being static, this registers the handler once per process even when the test is repeated.
    [[maybe_unused]] static const bool removedAtExit = std::atexit([] {
        if (!folderOfThisProcess.isEmpty())
            QDir(folderOfThisProcess).removeRecursively();
    }) == 0;
    // The text stops after the colon, so the file can be read but not parsed.
    writeFile(dir.filePath("broken.json"), "{\"total_number_of_users\": ");
    // A directory under the configuration's name exists but cannot be opened as a file, which
    // tells the "cannot read" case from the "not found" one.
    QDir().mkpath(dir.filePath("folder.json"));
    // The same in the child, which runs this test again in a temporary folder of its own.
    const QString missing = QStringLiteral("/nonexistent-test-data-folder/missing.json");
    // The server may be null because the process has to end inside the constructor.
    EXPECT_EXIT(TestDataFillerContext(missing, nullptr), testing::ExitedWithCode(1),
                "Test data filler config not found: \"" + missing.toStdString() + "\"");
    EXPECT_EXIT(TestDataFillerConfig::fromJsonConfigFile(dir.filePath("folder.json")), testing::ExitedWithCode(1),
                "Cannot read config file:");
    EXPECT_EXIT(TestDataFillerConfig::fromJsonConfigFile(dir.filePath("broken.json")), testing::ExitedWithCode(1),
                "Json parse error: ");
}

TEST(TestDataUtilitiesTest, ACyclicListHandsOutItsElementsInTurn)
{
    // Seven draws from three elements go round twice and start a third round, so the last one is
    // "a" again. An empty list has nothing to go round and gives a default-made value at each
    // call, here a null string.
    CyclicList<QString> list({"a", "b", "c"});
    QStringList handedOut;
    for (int i = 0; i < 7; ++i)
        handedOut.append(list.next());
    EXPECT_EQ(handedOut, QStringList({"a", "b", "c", "a", "b", "c", "a"}));
    CyclicList<QString> empty;
    EXPECT_TRUE(empty.next().isNull());
    EXPECT_TRUE(empty.next().isNull());
}

TEST(TestDataUtilitiesTest, DrawsStayInTheirRangesAndReachEveryValue)
{
    // randomCount includes both ends, and with a maximum below the minimum it gives the minimum:
    // (5, 2) gives 5. randomIndex leaves its upper end out, so (10, 15) gives 10 to 14.
    EXPECT_EQ(TestDataRandomUtil::randomCount(3, 3), 3);
    EXPECT_EQ(TestDataRandomUtil::randomCount(5, 2), 5);
    std::array<int, 5> indexHits{};
    std::array<int, 4> countHits{};
    for (int i = 0; i < 4000; ++i) {
        // The ASSERTs come before the counting, so a draw outside its range ends the test before
        // it could index past an array. The offsets move 10..14 to 0..4 and -1..2 to 0..3.
        const qint64 index = TestDataRandomUtil::randomIndex(10, 15);
        ASSERT_GE(index, 10);
        ASSERT_LT(index, 15);
        ++indexHits[index - 10];
        const int count = TestDataRandomUtil::randomCount(-1, 2);
        ASSERT_GE(count, -1);
        ASSERT_LE(count, 2);
        ++countHits[count + 1];
    }
    // The standard deviation is about 25 for the 800 expected and about 27 for the 1000 below, so
    // both limits lie more than five deviations down and chance hardly ever fails the test.
    for (int hits : indexHits)
        EXPECT_GT(hits, 650); // 800 expected
    for (int hits : countHits)
        EXPECT_GT(hits, 850); // 1000 expected
    EXPECT_EQ(TestDataRandomUtil::randomIndex(0, 1), 0);

    const QList<qint64> values{1, 2, 3, 4, 5, 6, 7, 8};
    // Sorting the result back to the input shows that nothing was lost or doubled. Whether the
    // order changed is not checked, because the old order is a valid shuffle too.
    QList<qint64> shuffled = TestDataRandomUtil::shuffled(values);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, values);
    EXPECT_TRUE(TestDataRandomUtil::shuffled(QStringList()).isEmpty());
}

TEST(TestDataUtilitiesTest, RandomizedMembershipsSetEachFlagInAboutOneCaseInFive)
{
    UserToRoomRelationProperties pinned;
    pinned.setIsPinned(true);
    std::array<int, 4> set{};
    constexpr int kDraws = 10000;
    // Odd draws start from a pinned membership and even ones from a membership without flags, so
    // each kind gets 5000 draws.
    for (int i = 0; i < kDraws; ++i) {
        const UserToRoomRelation relation = TestDataRandomUtil::randomizedRelation(
            UserToRoomRelation(7, 9, i % 2 ? pinned : UserToRoomRelationProperties()));
        ASSERT_EQ(relation.userId(), 7);
        ASSERT_EQ(relation.roomId(), 9);
        // Odd draws only show that a set flag is kept. Counting them would push the pinned share
        // far above a fifth.
        if (i % 2) {
            ASSERT_TRUE(relation.properties().isPinned()) << "a flag set already stays set";
            continue;
        }
        set[0] += relation.properties().isModerator();
        set[1] += relation.properties().isNotificationsMuted();
        set[2] += relation.properties().isPinned();
        set[3] += relation.properties().isArchived();
    }
    // Of 5000 draws about 1000 should set a flag; the limits are 850 and 1150, some five standard
    // deviations away on either side.
    for (int count : set) {
        EXPECT_GT(count, kDraws / 2 * 0.17);
        EXPECT_LT(count, kDraws / 2 * 0.23);
    }
}

TEST(TestDataUtilitiesTest, TheProgressLineShowsTheShareOnlyWithATotalAndTheRateOnlyWithTime)
{
    // The share is taken from all the items and the rate only from those since startBatch: 1000 of
    // 4000 is 25.00%, while 250 in 1003 ms is 249 per second. Counting all 1000 would give 997.
    ProgressCounter users(QStringLiteral("users"), 4000);
    for (int i = 0; i < 750; ++i)
        users.increment();
    users.startBatch();
    for (int i = 0; i < 250; ++i)
        users.increment();
    EXPECT_EQ(users.toString(1003), "1000 (25.00%) users created; 249/sec");
    // With no time elapsed the rate is left out, which also avoids a division by zero; a total of
    // 0 leaves out the share in the same way. The default counter has an empty name, hence the two
    // spaces.
    EXPECT_EQ(users.toString(0), "1000 (25.00%) users created;");
    EXPECT_EQ(ProgressCounter(QStringLiteral("users"), 0).toString(5), "0 users created; 0/sec");
    EXPECT_EQ(ProgressCounter().toString(0), "0  created;");
}

TEST(TestDataUtilitiesTest, ACharactersFileNameGivesItsNames)
{
    // Both names end at the first dot, so "archive.tar.jpg" gives "archive". The user name is the
    // part before the first underscore in lower case; the display name keeps its case and turns
    // each underscore into a space. A leading underscore gives an empty user name, and the
    // character still is not null.
    const struct {
        const char *file;
        const char *userName;
        const char *displayName;
    } cases[] = {
        {"/p/Anna_Maria_Lopez.jpg", "anna", "Anna Maria Lopez"},
        {"/p/Solo.JPG", "solo", "Solo"},
        {"/p/_x.jpg", "", " x"},
        {"/p/archive.tar.jpg", "archive", "archive"},
        {"/p/a__b.jpg", "a", "a  b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Character character = Character::fromPicturePath(QLatin1String(c.file));
        EXPECT_FALSE(character.isNull());
        EXPECT_EQ(character.userName(), QLatin1String(c.userName));
        EXPECT_EQ(character.displayName(), QLatin1String(c.displayName));
        EXPECT_EQ(character.picturePath(), QLatin1String(c.file));
    }
}

TEST(TestDataUtilitiesTest, CharactersAreTheJpgEntriesOfTheDirectoryTrees)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a/Anna.jpg"), "x");
    writeFile(dir.filePath("a/deep/er/Ben.JPG"), "x");
    writeFile(dir.filePath("a/Cleo.jpeg"), "x");
    writeFile(dir.filePath("a/Dan.png"), "x");
    writeFile(dir.filePath("b/Eve.jpg"), "x");
    // A directory counts as well if its name ends in .jpg, so it yields the user name "folder".
    QDir().mkpath(dir.filePath("a/Folder.jpg"));
    const CharacterSource source({dir.filePath("a"), dir.filePath("b"), dir.filePath("none")});
    QStringList userNames;
    for (const Character &character : source.characters())
        userNames.append(character.userName());
    // The order in which a directory walk gives its entries is not fixed, so the names are sorted
    // before they are compared.
    userNames.sort();
    EXPECT_EQ(userNames, QStringList({"anna", "ben", "eve", "folder"}));

    CharacterSource none({dir.filePath("none")});
    EXPECT_TRUE(none.next().isNull());
}

TEST(TestDataUtilitiesTest, UserPairsAreDistinctAndAsManyAsAskedWhereThereAreEnough)
{
    // Each room serves two users, so the count is users times rooms divided by two, but at most
    // the number of different pairs: 10 users with 3 rooms give 15, while 5 users with 100 rooms
    // stop at 5 * 4 / 2 = 10. Negative counts work like zero.
    const struct {
        int users;
        int roomsPerUser;
        qsizetype pairs;
    } cases[] = {{2, 5, 1}, {10, 3, 15}, {10, 0, 0}, {10, -2, 0}, {1, 4, 0}, {0, 4, 0}, {5, 100, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.users << " users, " << c.roomsPerUser << " per user");
        QList<qint64> ids;
        // The ids run 100, 103, 106 and so on, so a position in the list returned by mistake is
        // not taken for an id.
        for (int i = 0; i < c.users; ++i)
            ids.append(100 + i * 3);
        const auto pairs = PrivateRoomPopulator::randomUserPairs(ids, c.roomsPerUser);
        EXPECT_EQ(pairs.size(), c.pairs);
        for (const auto &pair : pairs) {
            // With the smaller id first, the same two users cannot turn up a second time in
            // reverse order.
            EXPECT_LT(pair.first, pair.second);
            EXPECT_TRUE(ids.contains(pair.first) && ids.contains(pair.second));
        }
    }
}

TEST(TestDataUtilitiesTest, TheTextSourceGivesTrimmedLinesFileAfterFile)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("texts/one.txt"), "a\n\n   b  \r\n");
    writeFile(dir.filePath("texts/sub/two.TXT"), "\xc3\xa9t\xc3\xa9\n");
    writeFile(dir.filePath("texts/skip.md"), "never\n");
    // Twelve line ends are more than the ten blank lines that make one empty text; the two left
    // over give no second one before the next file.
    writeFile(dir.filePath("texts/blank.txt"), QByteArray(12, '\n'));
    TextSource source({dir.filePath("texts")});
    ASSERT_EQ(source.textFiles().size(), 3);

    // Whatever order the walk gave, each round over the files gives a, b, the accented line and, for the ten
    // blank lines read in a row, one empty text; after the last file the first comes again.
    QStringList texts;
    // One round gives four texts, so twelve draws are three rounds and each text comes three
    // times. The null string in the list below matches the empty text, since QString compares the
    // two as equal.
    for (int i = 0; i < 12; ++i)
        texts.append(source.nextText());
    const QString accented = QString::fromUtf8("\xc3\xa9t\xc3\xa9");
    for (const QString &text : {QStringLiteral("a"), QStringLiteral("b"), accented, QString()})
        EXPECT_EQ(texts.count(text), 3) << texts.join('|').toStdString();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The default "b" stands in when "a" is the last text drawn and there is no next one to
        // compare.
        if (texts.at(i) == "a") {
            EXPECT_EQ(texts.value(i + 1, "b"), "b");
        }
    }

    // The capture starts before the source is made, so that messages from its constructor would be
    // caught too. With no files at all, nextText has to return an empty text and log the error
    // instead of searching on.
    LogCapture log;
    TextSource empty({dir.filePath("none")});
    EXPECT_EQ(empty.nextText(), QString());
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Cannot open file for reading:"));
}
