#pragma once

#include "commit_gate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

// While it lives, the posted hand-overs (a pool's result coming back to this thread) that picks chooses by their
// number (from 1) each run in a turn of their own that is rolled back after them. writeBefore, when given, opens
// another client's write ahead of the hand-over; writeAfter adds one behind what the hand-over wrote.
class RolledBackHandOvers : public QObject
{
public:
    RolledBackHandOvers(std::function<bool(int handOver)> picks, std::function<void()> writeBefore = {},
                        std::function<void()> writeAfter = {})
        : m_picks(std::move(picks))
        , m_writeBefore(std::move(writeBefore))
        , m_writeAfter(std::move(writeAfter))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RolledBackHandOvers() override { QCoreApplication::instance()->removeEventFilter(this); }

    // The hand-overs that ran with writes open, rolled back after them.
    int rolledBack = 0;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::User || !m_picks(++m_handOvers))
            return false;
        if (m_writeBefore)
            m_writeBefore();
        receiver->event(event);
        const bool wrote = CommitGate::isHolding();
        if (m_writeAfter)
            m_writeAfter();
        CommitGate::rollBack();
        if (wrote)
            ++rolledBack;
        return true;
    }

private:
    std::function<bool(int)> m_picks;
    std::function<void()> m_writeBefore;
    std::function<void()> m_writeAfter;
    int m_handOvers = 0;
};
