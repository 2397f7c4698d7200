/*
 * Walks real directory trees in a temporary directory and checks which entries come out and in
 * what order. The fixture builds directories, files and links by relative path, and walk() calls
 * next() until it returns an entry with an empty path, which marks the end. Results are compared
 * relative to the temporary directory, so its random name does not matter. The walker keeps its
 * position between calls, and reset() starts it over from the first root.
 */
#include "directory_walker.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DirectoryWalkerTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so nothing is created at paths built
    // on an invalid directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    void makeDir(const QString &relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    // Creates an empty file; its directory has to exist already, so makeDir comes first.
    void makeFile(const QString &relative) const
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void makeLink(const QString &target, const QString &relative) const
    {
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }

    // The walk as paths relative to the temporary directory, stopping after limit entries.
    QStringList walk(DirectoryWalker &walker, int limit = 1000) const
    {
        QStringList result;
        const QDir base(m_dir.path());
        // The limit ends a walk caught in a cycle: it returns with "<unfinished>" at the end
        // instead of hanging the test.
        for (int i = 0; i < limit; ++i) {
            const QFileInfo info = walker.next();
            if (info.filePath().isEmpty())
                return result;
            result << base.relativeFilePath(info.filePath());
        }
        result << QStringLiteral("<unfinished>");
        return result;
    }

    // Checks that every directory precedes its contents and that each subtree is contiguous.
    static void expectDepthFirst(const QStringList &order)
    {
        for (qsizetype i = 0; i < order.size(); ++i) {
            // The slash keeps a sibling such as "ab" from counting as content of "a".
            const QString prefix = order.at(i) + QLatin1Char('/');
            qsizetype j = i + 1;
            // Skips the run of entries below this one; a later entry with the same prefix means
            // the subtree was split. In a, a/f, b, a/g the run for a ends at b, and a/g fails.
            while (j < order.size() && order.at(j).startsWith(prefix))
                ++j;
            for (qsizetype k = j; k < order.size(); ++k)
                EXPECT_FALSE(order.at(k).startsWith(prefix)) << order.join(QLatin1Char(' ')).toStdString();
        }
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DirectoryWalkerTest, MissingRootEndsAtOnceAndEmptyDirectoryYieldsItself)
{
    DirectoryWalker missing({path(QStringLiteral("nope"))});
    EXPECT_TRUE(missing.next().filePath().isEmpty());

    makeDir(QStringLiteral("empty"));
    DirectoryWalker empty({path(QStringLiteral("empty"))});
    EXPECT_EQ(walk(empty), QStringList{QStringLiteral("empty")});
    // Asking again after the end is allowed and keeps giving the empty entry.
    EXPECT_TRUE(empty.next().filePath().isEmpty());
    EXPECT_TRUE(empty.next().filePath().isEmpty());
}

TEST_F(DirectoryWalkerTest, DepthFirstRootsInOrderAndReset)
{
    makeDir(QStringLiteral("a/sub/deep"));
    makeFile(QStringLiteral("a/f1"));
    makeFile(QStringLiteral("a/sub/f2"));
    makeFile(QStringLiteral("a/sub/deep/f3"));
    makeFile(QStringLiteral("a/.hidden"));
    makeDir(QStringLiteral("b"));
    makeFile(QStringLiteral("b/f4"));
    makeFile(QStringLiteral("lone"));

    // The missing root in the middle is passed over without ending the walk, and a root that is a
    // file yields itself.
    DirectoryWalker walker({path(QStringLiteral("a")), path(QStringLiteral("missing")), path(QStringLiteral("b")),
                            path(QStringLiteral("lone"))});
    const QStringList order = walk(walker);
    // Sorted for the comparison because the order among siblings is not fixed here. The hidden
    // file does not appear in the expected list.
    QStringList sorted = order;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"a", "a/f1", "a/sub", "a/sub/deep", "a/sub/deep/f3", "a/sub/f2", "b", "b/f4",
                                   "lone"}));
    EXPECT_EQ(order.first(), QStringLiteral("a"));
    EXPECT_EQ(order.indexOf(QStringLiteral("b")), 6); // the whole first tree before the second root
    EXPECT_EQ(order.last(), QStringLiteral("lone"));
    expectDepthFirst(order);

    // With the tree unchanged, a second walk has to repeat the first one exactly, order included.
    walker.reset();
    EXPECT_EQ(walk(walker), order);
}

TEST_F(DirectoryWalkerTest, FollowsLinksButNotIntoCycles)
{
    makeDir(QStringLiteral("root/x"));
    makeDir(QStringLiteral("other"));
    makeFile(QStringLiteral("other/o"));
    makeLink(path(QStringLiteral("root")), QStringLiteral("root/x/up"));     // back to an ancestor
    makeLink(path(QStringLiteral("other")), QStringLiteral("root/to_other")); // an ordinary link to a directory
    makeLink(path(QStringLiteral("gone")), QStringLiteral("root/dangling"));  // skipped: target missing

    DirectoryWalker walker({path(QStringLiteral("root"))});
    QStringList order = walk(walker);
    ASSERT_FALSE(order.contains(QStringLiteral("<unfinished>")));
    expectDepthFirst(order);
    order.sort();
    // The link to an ancestor is listed but not entered, so there is no root/x/up/x. What lies
    // behind the ordinary link appears under the link's path, not under other/.
    EXPECT_EQ(order, (QStringList{"root", "root/to_other", "root/to_other/o", "root/x", "root/x/up"}));
}
