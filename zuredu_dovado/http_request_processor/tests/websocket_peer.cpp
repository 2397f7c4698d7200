/*
 * Runs the Python client as a child process and turns its standard output into report lines. Each
 * query first calls lines(), which takes in what has arrived, and then picks lines by their
 * prefix. No query waits, so a test has to poll while its event loop runs.
 */
#include "websocket_peer.h"

#include "test_timing.h"

#include <QJsonDocument>

WebSocketPeer::WebSocketPeer(const Options &options)
{
    QStringList arguments = {QStringLiteral(TESMAR_TEST_DATA_DIR "/websocket_client.py"), QStringLiteral("--port"),
                             QString::number(options.port)};
    if (options.plain)
        arguments << QStringLiteral("--plain");
    if (options.cookie)
        arguments << QStringLiteral("--cookie") << *options.cookie;
    if (options.origin)
        arguments << QStringLiteral("--origin") << *options.origin;
    // The script's errors go to the test's own error output and stay out of the report lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
}

WebSocketPeer::~WebSocketPeer()
{
    // A client still running is killed and waited for, up to a ceiling, before m_process is
    // destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(waitCeilingMs(5000));
    }
}

QStringList WebSocketPeer::lines()
{
    // A read can end inside a line: if OPEN, a line break and MESS arrive, OPEN becomes a line and
    // MESS stays in m_pending until its rest comes.
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_pending.left(end)));
        m_pending.remove(0, end + 1);
    }
    return m_lines;
}

QString WebSocketPeer::ending()
{
    for (const QString &line : lines()) {
        if (line.startsWith(QLatin1String("CLOSED")) || line.startsWith(QLatin1String("REFUSED")))
            return line;
    }
    return {};
}

QList<QJsonObject> WebSocketPeer::events()
{
    QList<QJsonObject> found;
    for (const QString &line : lines()) {
        if (line.startsWith(QLatin1String("MESSAGE ")))
            found.append(QJsonDocument::fromJson(line.mid(8).toUtf8()).object());
    }
    return found;
}

QList<QJsonObject> WebSocketPeer::events(const QString &type)
{
    QList<QJsonObject> found;
    for (const QJsonObject &event : events()) {
        if (event.value(QLatin1String("type")).toString() == type)
            found.append(event);
    }
    return found;
}

void WebSocketPeer::close()
{
    m_process.write("close\n");
}
