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
        CommitGate::afterSettled([state = m_state] {
            state->touched = Touched();
            state->isSettling = false;
        });
    }
    return &m_state->touched;
}

} // namespace storage_cache_impl
