#include "test_timing.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The browser client in headless Chromium against the stand-in web API of tests/browser: log in, a room paged
// back, a message from another client arriving live, a message, a comment and a file posted and the file
// downloaded, log out. A failure leaves a screenshot, the page and the browser's console in
// web_client_browser_artifacts/ of the test's build folder.
TEST(WebClientBrowser, PageLogicAgainstTheStandInWebApi)
{
    const QString artifacts = QDir::current().filePath(QStringLiteral("web_client_browser_artifacts"));
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(TESMAR_TEST_DATA_DIR "/browser/run_against_mock.py"), artifacts});
    ASSERT_TRUE(run.waitForStarted(waitCeilingMs(10000)));
    // A generous bound for a loaded machine; the run takes a few seconds.
    const bool finished = run.waitForFinished(waitCeilingMs(180000));
    const QString output = QString::fromUtf8(run.readAll());
    if (!finished) {
        run.kill();
        run.waitForFinished(waitCeilingMs(10000));
    }
    ASSERT_TRUE(finished) << qPrintable(output);
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(run.exitCode(), 0) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("PASS"))) << qPrintable(output);
}

} // namespace
