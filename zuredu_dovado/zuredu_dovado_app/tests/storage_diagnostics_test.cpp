#include "storage_diagnostics.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(StorageDiagnosticsTest, NetworkFileSystemsAreNamedByTheirTypeAndLocalOnesAreNot)
{
    const struct {
        unsigned long type;
        const char *name;
    } cases[] = {
        {0x6969, "NFS"}, {0xFF534D42, "CIFS"}, {0xFE534D42, "SMB2"}, {0x517B, "SMB"}, {0x01021997, "9P"},
        {0x00C36400, "Ceph"}, {0xEF53, ""} /* ext4 */, {0x58465342, ""} /* XFS */, {0x01021994, ""} /* tmpfs */,
        {0x9123683E, ""} /* Btrfs */, {0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // The kernel's f_type is a signed long: a magic number with the high bit set may come sign-extended.
        EXPECT_EQ(StorageDiagnostics::networkFileSystemName(static_cast<long>(static_cast<qint32>(c.type))),
                  QLatin1String(c.name));
        EXPECT_EQ(StorageDiagnostics::networkFileSystemName(static_cast<long>(c.type)), QLatin1String(c.name));
    }
}

TEST(StorageDiagnosticsTest, AFolderOnALocalDiskIsNoNetworkFileSystem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(StorageDiagnostics::explainNetworkFileSystem(dir.path()), QString());
    // A folder the system cannot look at is left to the checks that follow.
    EXPECT_EQ(StorageDiagnostics::explainNetworkFileSystem(dir.filePath(QStringLiteral("missing/x"))), QString());
}
