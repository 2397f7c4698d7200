#pragma once

// Runs the independent protocol peer (protocol_peer.py) with the arguments; its output goes to the test log when it
// fails. The peer's exit code, or -1 when it did not run to its end.
#include "test_timing.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

inline int runProtocolPeer(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(TESMAR_TEST_DATA_DIR "/protocol_peer.py")} + arguments);
    if (!process.waitForFinished(waitCeilingMs(120000)))
        return -1;
    const QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << output.toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
