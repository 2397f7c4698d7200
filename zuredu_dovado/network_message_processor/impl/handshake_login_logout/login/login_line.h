#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>

class ZureduDovado;

namespace network_message_processor_impl {

// Places for logins under keys, at most `capacity` taken at once under one key: a connection's logins one at a time,
// or all directory logins a few at a time. Whoever finds its key's places taken waits in line and is started, in
// order, when a place frees; a waiter that is gone by then is passed over. One line per server and name, made on
// first use as the server's child. Main thread only.
class LoginLine : public QObject
{
    Q_OBJECT

public:
    static LoginLine *of(ZureduDovado *server, const QString &name, int capacity);

    LoginLine(int capacity, QObject *parent);

    // True when a place was free and is now taken. Otherwise start runs on a later turn with a place taken for it,
    // unless context is gone by then (the place goes on to the next).
    bool enter(const QByteArray &key, QObject *context, std::function<void()> start);
    // Gives back a place taken under the key.
    void leave(const QByteArray &key);

    int capacity() const { return m_capacity; }

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void()> start;
    };
    struct Places {
        int taken = 0;
        std::deque<Waiter> waiters;
    };

    int m_capacity;
    QHash<QByteArray, Places> m_places;
};

} // namespace network_message_processor_impl
