#include "turn_writes.h"

#include "commit_gate.h"

#include <utility>

namespace storage_cache_impl {

TurnWrites::Touched TurnWrites::take()
{
    return std::exchange(m_state->touched, Touched());
}

TurnWrites::Touched *TurnWrites::openTurn()
{
    if (!CommitGate::isHolding())
        return nullptr;
    if (!m_state->isSettling) {
        m_state->isSettling = true;
        emptyWhenSettled(m_state);
    }
    return &m_state->touched;
}

void TurnWrites::emptyWhenSettled(const std::shared_ptr<State> &state)
{
    CommitGate::afterSettled([state] {
        // A step held ahead of this one that wrote has opened the next turn, and what it wrote is noted here too:
        // the record waits for that turn to settle, as a rollback of it must drop that as well.
        if (CommitGate::isHolding()) {
            emptyWhenSettled(state);
            return;
        }
        state->touched = Touched();
        state->isSettling = false;
    });
}

} // namespace storage_cache_impl
