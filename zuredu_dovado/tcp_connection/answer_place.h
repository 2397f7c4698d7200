#pragma once

#include <QSharedPointer>

#include <memory>

namespace client_server_protocol {
class NetworkMessage;
}

namespace tcp_connection_impl {
class TcpSocketWorker;
}

// The place of an answer in its connection's output, taken when the answer's rows are read (TcpConnection::
// takeAnswerPlace) and filled when the answer is built, later (a page of messages cut to its frame on the thread
// pool). What the connection is sent in between, an event of a change committed meanwhile, reaches the client only
// after the answer: a client that applies what it hears in order never sees a page undo a later change.
//
// Taken in a turn whose writes are not yet committed, the rows may be of that turn: the place goes to the worker
// when the turn commits, and when the turn rolls back instead, the answer is given its storage failure form, as
// any answer of that turn is. Main thread only.
class AnswerPlace
{
public:
    ~AnswerPlace();
    AnswerPlace(const AnswerPlace &) = delete;
    AnswerPlace &operator=(const AnswerPlace &) = delete;

    // Puts the answer in its place, once; later calls do nothing. Encoded on the pool in the one form the
    // connection takes.
    void fill(QSharedPointer<const client_server_protocol::NetworkMessage> answer);

private:
    friend class TcpConnection;
    struct State;

    explicit AnswerPlace(std::shared_ptr<State> state);
    // The place, sent to the worker now or with the output of the turn that holds it.
    static std::unique_ptr<AnswerPlace> take(tcp_connection_impl::TcpSocketWorker *worker);

    std::shared_ptr<State> m_state;
};
