#include "process_helpers.h"

#include <QProcess>

#include <gtest/gtest.h>

ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, const QByteArray &standardInput)
{
    ProcessResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    if (!standardInput.isEmpty())
        process.write(standardInput);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString sqlite3(const QString &databasePath, const QString &sql)
{
    const ProcessResult result = runProcess(QStringLiteral("sqlite3"), {databasePath, sql});
    EXPECT_EQ(result.exitCode, 0) << sql.toStdString() << ": " << result.standardError.toStdString();
    return result.standardOutput.trimmed();
}

void makeV8Database(const QString &databasePath, const QString &scenario)
{
    const ProcessResult sql = runProcess(QStringLiteral("/usr/bin/python3"),
                                         {QStringLiteral(TESMAR_TEST_DATA_DIR "/v8_fixture.py"), scenario});
    ASSERT_EQ(sql.exitCode, 0) << sql.standardError.toStdString();
    const ProcessResult load = runProcess(QStringLiteral("sqlite3"), {databasePath},
                                          QProcessEnvironment::systemEnvironment(), sql.standardOutput.toUtf8());
    ASSERT_EQ(load.exitCode, 0) << load.standardError.toStdString();
}

QProcessEnvironment serverEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("NOTIFY_SOCKET"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    return environment;
}
