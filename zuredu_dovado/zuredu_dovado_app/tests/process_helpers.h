#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Running the real programs of a test: the server, sqlite3 and the fixture writer.
struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    QString standardOutput;
    QString standardError;
};

ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                         const QByteArray &standardInput = QByteArray());

// The output of one sqlite3 shell command on a database file, trimmed.
QString sqlite3(const QString &databasePath, const QString &sql);

// Builds a version 8 database from a scenario of the fixture writer (tests/v8_fixture.py).
void makeV8Database(const QString &databasePath, const QString &scenario);

// The server's environment for tests: no notification socket, and the debug lines switched on.
QProcessEnvironment serverEnvironment();
