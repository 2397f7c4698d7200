/*
 * Gives a request its id and its null or filled form. The constructor without an id makes a null
 * request whose id stays 0; the other keeps the id it is given. Ids for new requests come from one
 * counter shared by the whole process.
 */
#include "request.h"

#include "to_string_builder.h"

namespace client_server_protocol {

namespace {

std::atomic<quint32> g_requestIdCounter{1};

} // namespace

Request::Request(NetworkMessageType type)
    : NetworkMessage(type, true)
{
}

Request::Request(NetworkMessageType type, quint32 requestId)
    : NetworkMessage(type, false)
    , m_requestId(requestId)
{
}

bool Request::isRequest() const
{
    return true;
}

bool Request::isResponse() const
{
    return false;
}

QString Request::toString() const
{
    ToStringBuilder builder(QStringLiteral("Request"));
    builder.addBool(QStringLiteral("m_isNull"), isNull());
    builder.add(QStringLiteral("m_requestId"), QString::number(m_requestId));
    return builder.toString();
}

quint32 Request::nextRequestId()
{
    return takeNextId(&g_requestIdCounter);
}

quint32 Request::takeNextId(std::atomic<quint32> *counter)
{
    // Relaxed order is enough: the atomic add alone gives concurrent callers different values, and
    // no other data is passed between threads through the counter.
    return counter->fetch_add(1, std::memory_order_relaxed);
}

} // namespace client_server_protocol
