#include "handshake_login_logout/login/login_line.h"

#include "failure_answerer.h"
#include "pool_turns.h"
#include "zuredu_dovado.h"

#include <QTimer>

namespace network_message_processor_impl {

LoginLine *LoginLine::of(ZureduDovado *server, const QString &name, int capacity)
{
    auto *line = server->findChild<LoginLine *>(name, Qt::FindDirectChildrenOnly);
    if (line)
        return line;
    line = new LoginLine(capacity, server);
    line->setObjectName(name);
    return line;
}

LoginLine::LoginLine(int capacity, QObject *parent)
    : QObject(parent)
    , m_capacity(capacity)
{
}

bool LoginLine::enter(const QByteArray &key, QObject *context, std::function<void()> start)
{
    Places &places = m_places[key];
    if (places.taken < m_capacity) {
        ++places.taken;
        return true;
    }
    // What the start queues on a pool is its request's owner's, whoever's leaving lets it in.
    places.waiters.push_back(Waiter{context, PoolTurns::keepingOwner(std::move(start))});
    return false;
}

void LoginLine::leave(const QByteArray &key)
{
    const auto it = m_places.find(key);
    if (it == m_places.end())
        return;
    while (!it->waiters.empty()) {
        Waiter waiter = std::move(it->waiters.front());
        it->waiters.pop_front();
        if (!waiter.context)
            continue;
        // The place passes to the waiter as it is: the count stays.
        QTimer::singleShot(0, this, [this, key, waiter = std::move(waiter)] {
            // A waiter whose request may not go on (FailureAnswerer::continuationAdmitted) passes the place on.
            if (!waiter.context || !FailureAnswerer::continuationAdmitted(waiter.context)) {
                leave(key);
                return;
            }
            waiter.start();
        });
        return;
    }
    if (--it->taken <= 0)
        m_places.erase(it);
}

} // namespace network_message_processor_impl
