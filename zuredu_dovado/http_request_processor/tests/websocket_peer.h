#pragma once

// A browser's event stream as the tests see it: tests/websocket_client.py, run by Debian's Python with
// python3-websockets, connects to the server's port and reports what it receives. The tests wait on its reports
// with the fixture's event loop.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

class WebSocketPeer
{
public:
    struct Options {
        quint16 port = 0;
        bool plain = false;
        std::optional<QString> cookie;
        std::optional<QString> origin;
    };

    explicit WebSocketPeer(const Options &options);
    ~WebSocketPeer();
    WebSocketPeer(const WebSocketPeer &) = delete;
    WebSocketPeer &operator=(const WebSocketPeer &) = delete;

    // The report lines so far.
    QStringList lines();
    bool isOpen() { return lines().contains(QStringLiteral("OPEN")); }
    // The closing line ("CLOSED <code> <reason>" or "REFUSED ..."), empty while the socket lives.
    QString ending();
    // The JSON events received so far, in order.
    QList<QJsonObject> events();
    // Events of that type so far.
    QList<QJsonObject> events(const QString &type);

    // Closes the socket normally.
    void close();

private:
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};
