#include "commit_gate.h"

#include <utility>
#include <vector>

namespace {

struct HeldStep {
    CommitGate::Action action;
    CommitGate::Action onDiscard;
};

struct GateState {
    bool holding = false;
    CommitGate::Action rollBackNow;
    std::vector<HeldStep> held;
};

GateState &state()
{
    thread_local GateState s;
    return s;
}

// Takes the held steps out before running any (a step may send, and sends made then go out at once), runs each
// through run, and keeps their storage for the next hold.
template <class Run>
void settle(Run run)
{
    GateState &s = state();
    s.holding = false;
    s.rollBackNow = nullptr;
    std::vector<HeldStep> steps;
    steps.swap(s.held);
    for (HeldStep &step : steps)
        run(step);
    steps.clear();
    if (s.held.empty())
        s.held.swap(steps);
}

} // namespace

bool CommitGate::isHolding()
{
    return state().holding;
}

void CommitGate::afterCommit(Action action, Action onDiscard)
{
    GateState &s = state();
    if (!s.holding) {
        action();
        return;
    }
    s.held.push_back(HeldStep{std::move(action), std::move(onDiscard)});
}

void CommitGate::afterCommitFirst(Action action, Action onDiscard)
{
    GateState &s = state();
    if (!s.holding) {
        action();
        return;
    }
    s.held.insert(s.held.begin(), HeldStep{std::move(action), std::move(onDiscard)});
}

void CommitGate::afterSettled(const Action &action)
{
    afterCommit(action, action);
}

CommitGate::ReadMark CommitGate::markRead()
{
    ReadMark mark;
    if (!isHolding())
        return mark;
    mark.m_rolledBack = std::make_shared<bool>(false);
    afterCommit([] {}, [rolledBack = mark.m_rolledBack] { *rolledBack = true; });
    return mark;
}

void CommitGate::hold(Action rollBackNow)
{
    GateState &s = state();
    s.holding = true;
    s.rollBackNow = std::move(rollBackNow);
}

void CommitGate::release()
{
    settle([](HeldStep &step) { step.action(); });
}

void CommitGate::discard()
{
    settle([](HeldStep &step) {
        if (step.onDiscard)
            step.onDiscard();
    });
}

void CommitGate::rollBack()
{
    GateState &s = state();
    if (!s.holding)
        return;
    // rollBackNow settles the hold through discard; a copy, as that clears the member while it runs.
    const Action rollBackNow = s.rollBackNow;
    if (rollBackNow)
        rollBackNow();
    else
        discard();
}
