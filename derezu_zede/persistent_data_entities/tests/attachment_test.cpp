/*
 * Checks how attachment states convert from numbers, what an attachment's identity and debug text
 * consist of, and how a set treats repeated ids. A small helper builds attachments that differ
 * only in id, file name and state, and log captures verify when a conversion complains.
 */
#include "attachment_set.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

// Message id 3 and room id 4 are fixed, so two results have the same ids exactly when their
// attachment ids match.
Attachment attachment(qint64 id, const QString &fileName = QStringLiteral("a.txt"),
                      AttachmentState::Value state = AttachmentState::Initial)
{
    return Attachment(id, 3, 4, state, fileName, 10, QByteArray(), AttachmentProperties(), 1, 2);
}

} // namespace

TEST(AttachmentState, FromIntAndNames)
{
    const int known[] = {1, 5, 7, 8, 9, 12, 13, 14, 15};
    for (const int n : known) {
        LogCapture log;
        EXPECT_EQ(AttachmentState::fromInt(n).toInt(), n);
        EXPECT_TRUE(log.lines().isEmpty()) << n;
    }
    EXPECT_EQ(AttachmentState::fromInt(15).name(), "ReadyForDownloadFromServerToClient");
    // Covers the gaps between the known numbers and both ends. The fallback is Initial, which
    // differs from the state of a default-constructed attachment.
    for (const int n : {2, 3, 4, 6, 10, 11, 0, 16, -1}) {
        LogCapture log;
        EXPECT_EQ(AttachmentState::fromInt(n), AttachmentState(AttachmentState::Initial));
        EXPECT_EQ(log.singleCritical(), QStringLiteral("Unexpected intValue: %1").arg(n));
    }
}

TEST(Attachment, DefaultsIdentityAndDebugText)
{
    const Attachment none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.attachmentState(), AttachmentState(AttachmentState::UploadFromClientToServerInProgress));
    EXPECT_EQ(none.toString(), "Attachment[Null]");

    // File name and state differ here, yet the identity is the same.
    EXPECT_TRUE(attachment(1, "x").hasSameIds(attachment(1, "y", AttachmentState::ChecksumVerificationOnServerSideFailed)));
    EXPECT_FALSE(attachment(1).hasSameIds(attachment(2)));

    Attachment a(7, 3, 4, AttachmentState::ReadyForDownloadFromServerToClient, QStringLiteral("f.png"), 42,
                 QByteArray("\xAB\x01", 2), AttachmentProperties(true), 100, 200);
    // Replaces the 200 given to the constructor, so the text below must show 300 while the
    // creation time stays 100.
    a.setLastModifiedUtcMillis(300);
    EXPECT_EQ(a.toString(), "Attachment[m_attachmentId=7, m_textMessageId=3, m_roomId=4, "
                            "m_attachmentState.name()=ReadyForDownloadFromServerToClient, m_fileName=f.png, "
                            "m_fileSize=42, QString(m_fileChecksum.toHex())=ab01, "
                            "m_properties=" + AttachmentProperties(true).toString()
                                + ", m_createdUtcMillis=100, m_lastModifiedUtcMillis=300]");
}

TEST(AttachmentSet, FirstOfEqualIdsSurvivesAndIdsAreSorted)
{
    // Id 4 occurs at positions 1, 3 and 4. Sorting by id and then position puts position 1 first
    // among them, so "x" is kept and five elements become three.
    const AttachmentSet set({attachment(9), attachment(4, "x"), attachment(2), attachment(4, "y"), attachment(4, "z")});
    ASSERT_EQ(set.size(), 3);
    EXPECT_EQ(set.at(1).fileName(), "x");
    EXPECT_EQ(set.attachmentIds(), FlatSet<qint64>({2, 4, 9}));

    AttachmentSet grown = set;
    // Unlike construction, insert lets the newcomer win: "w" replaces "x" at index 1. Id 5 is new
    // and below the last id 9, so it goes in at index 2.
    grown.insert(attachment(4, "w"));
    grown.insert(attachment(5));
    EXPECT_EQ(grown.attachmentIds(), FlatSet<qint64>({2, 4, 5, 9}));
    EXPECT_EQ(grown.at(1).fileName(), "w");
    EXPECT_EQ(set.at(1).fileName(), "x"); // the copy is independent
}
