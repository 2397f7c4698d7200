#include "commit_gate.h"

#include "data_layer_exception.h"

#include <QDebug>
#include <QString>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

struct HeldStep {
    CommitGate::Action action;
    CommitGate::Action onDiscard;
};

struct GateState {
    bool holding = false;
    bool committingNow = false;
    CommitGate::Action rollBackNow;
    CommitGate::Action commitNow;
    std::vector<HeldStep> held;
};

GateState &state()
{
    thread_local GateState s;
    return s;
}

// What a step is, for the log: the name of the function it was made in, read from its type (a lambda's type is
// named after the function that holds it).
QString describe(const CommitGate::Action &action)
{
    const char *mangled = action.target_type().name();
    int status = -1;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

// Runs one step of a settled turn on its own: the turn is settled whatever one step does, so a step that throws
// (a deferred write meeting a locked or failing database) is logged and the steps after it still run: other
// clients' answers, session endings, file removals, connections let go.
void runGuarded(const CommitGate::Action &action)
{
    QString reason;
    try {
        action();
        return;
    } catch (const DataLayerException &e) {
        reason = e.toString();
        // A step that writes opens a turn of its own: what it wrote before the failure is undone, as for any
        // work that fails half-way, rather than committed with the next turn.
        CommitGate::rollBack();
    } catch (const std::exception &e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("an unknown exception");
    }
    qCritical().noquote() << "A step held for a settled turn failed; the steps after it still run:" << describe(action)
                          << "-" << reason;
}

// Takes the held steps out before running any (a step may send, and sends made then go out at once), runs each
// through run, and keeps their storage for the next hold.
template <class Run>
void settle(Run run)
{
    GateState &s = state();
    s.holding = false;
    s.rollBackNow = nullptr;
    s.commitNow = nullptr;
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

void CommitGate::hold(Action rollBackNow, Action commitNow)
{
    GateState &s = state();
    s.holding = true;
    s.rollBackNow = std::move(rollBackNow);
    s.commitNow = std::move(commitNow);
}

void CommitGate::release()
{
    settle([](HeldStep &step) { runGuarded(step.action); });
}

void CommitGate::discard()
{
    settle([](HeldStep &step) {
        if (step.onDiscard)
            runGuarded(step.onDiscard);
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

bool CommitGate::isCommittingNow()
{
    return state().committingNow;
}

void CommitGate::commitNow()
{
    GateState &s = state();
    // A held step that writes opens a new turn, whose steps may reach the same objects: it is settled as well.
    // Bounded, so that steps that write on every turn cannot keep a stopping server from ending.
    constexpr int kMostTurns = 16;
    const bool enclosing = std::exchange(s.committingNow, true);
    for (int turn = 0; s.holding && turn < kMostTurns; ++turn) {
        // As in rollBack: commitNow settles the hold through release, which clears the member while it runs.
        const Action commitNow = s.commitNow;
        if (commitNow)
            commitNow();
        else
            release();
    }
    s.committingNow = enclosing;
    if (s.holding)
        qCritical() << "The held steps kept opening turns; the last one is left to the storage's own commit";
}
