#pragma once

// Test fixture: keeps a full copy of every engine event it is given, in order, so a test can look at events
// after their emission has ended (the events themselves die with it).

#include "engine_event.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class EngineEventRecorder
{
public:
    // Copies the event as its own class; an event whose class does not match its type fails the test.
    void record(const EngineEvent &event);

    qsizetype size() const { return qsizetype(m_events.size()); }
    bool isEmpty() const { return m_events.empty(); }
    void clear() { m_events.clear(); }

    const EngineEvent &at(qsizetype index) const { return *m_events.at(size_t(index)); }
    // The event at index as the class the test expects; null (and a test failure) when it is another class.
    template <typename Event>
    const Event *as(qsizetype index) const
    {
        if (index >= size()) {
            ADD_FAILURE() << "no event at " << index << ", only " << size();
            return nullptr;
        }
        const Event *event = dynamic_cast<const Event *>(m_events.at(size_t(index)).get());
        if (event == nullptr)
            ADD_FAILURE() << "event " << index << " is " << at(index).type().name().toStdString();
        return event;
    }

    // The type names of the events in order, for comparing whole sequences.
    QStringList names() const;
    // The debug texts of the events in order.
    QStringList texts() const;

private:
    std::vector<std::unique_ptr<EngineEvent>> m_events;
};
