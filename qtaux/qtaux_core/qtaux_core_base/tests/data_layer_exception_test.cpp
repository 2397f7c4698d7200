/*
 * Checks the texts an exception of the data layer carries and the texts made from Windows error
 * codes. The exception keeps the message and the place apart: what() gives the message as UTF-8,
 * and toString() joins both.
 */
#include "data_layer_exception.h"
#include "log_capture.h"
#include "win_error_util.h"

#include <gtest/gtest.h>

TEST(DataLayerException, MessageAndDebugText)
{
    const DataLayerException e(QStringLiteral("A::b:12"), QStringLiteral("disk I/O error"));
    EXPECT_STREQ(e.what(), "disk I/O error");
    EXPECT_EQ(e.where(), QStringLiteral("A::b:12"));
    EXPECT_EQ(e.toString(), QStringLiteral("DataLayerException at A::b:12 - disk I/O error"));
}

TEST(DataLayerException, NonAsciiMessageSurvivesBothTexts)
{
    // The escapes keep the source file ASCII, so the expected text does not depend on the encoding
    // the compiler assumes.
    const QString message = QStringLiteral("Datei \u00fcberf\u00fcllt; /tmp/\u0434\u0430\u043d\u043d\u044b\u0435.db");
    const DataLayerException e(QStringLiteral("SQLiteDatabase::SQLiteDatabase:40"), message);
    EXPECT_EQ(QString::fromUtf8(e.what()), message);
    EXPECT_TRUE(e.toString().endsWith(QStringLiteral(" - ") + message));
}

TEST(DataLayerException, EmptyPlaceKeepsBothSeparators)
{
    const DataLayerException e(QString(), QStringLiteral("x"));
    EXPECT_EQ(e.toString(), QStringLiteral("DataLayerException at  - x"));
}

TEST(DataLayerException, ThrownByValueCaughtAsStdException)
{
    try {
        throw DataLayerException(QStringLiteral("W:1"), QStringLiteral("boom"));
    } catch (const std::exception &e) {
        // Caught by reference, the object keeps its full type, so the place is still reachable
        // through the cast, and a copy carries both texts.
        const auto *dle = dynamic_cast<const DataLayerException *>(&e);
        ASSERT_NE(dle, nullptr);
        const DataLayerException copy = *dle;
        EXPECT_STREQ(copy.what(), "boom");
        EXPECT_EQ(copy.where(), QStringLiteral("W:1"));
    }
}

TEST(WinErrorUtil, KnownCodeGivesTrimmedSystemText)
{
    // The system's wording depends on its language, so the test checks just that there is text,
    // trimmed, and not the numeric fallback.
    const QString text = WinErrorUtil::errorText(5);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(text, text.trimmed());
    EXPECT_FALSE(text.startsWith(QStringLiteral("Win32 error code")));
}

TEST(WinErrorUtil, UnknownCodesFallBackToUnsignedNumber)
{
    // Printed as signed, this code would read -1.
    EXPECT_EQ(WinErrorUtil::errorText(0xFFFFFFFFu), QStringLiteral("Win32 error code 4294967295"));
    EXPECT_EQ(WinErrorUtil::errorText(123456), QStringLiteral("Win32 error code 123456"));
}
