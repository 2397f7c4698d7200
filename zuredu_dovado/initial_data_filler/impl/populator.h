#pragma once

#include "progress_counter.h"

#include <QObject>

class Engine;
class GreenTimer;

namespace initial_data_filler_impl {

class TestDataFillerContext;

// One stage of a test-data run. Started once, it makes its items in batches of about a second on the ticks of a
// green timer, so that the server goes on serving clients between them; after the last item it emits done once
// and deletes itself on the event loop.
class Populator : public QObject
{
    Q_OBJECT

public:
    ~Populator() override;

    // Logs the stage, prepares it and starts the batches; a second call only logs "Already started".
    void startAndDeleteLaterWhenDone();

    bool isStarted() const { return m_timer != nullptr; }

signals:
    void done();

protected:
    Populator(TestDataFillerContext *context, QObject *parent);

    // The debug line that opens the stage.
    virtual const char *stageLine() const = 0;
    // Called when the stage starts, before the first batch.
    virtual void prepare() = 0;
    // Tested before every item: true once the stage has made everything it will make.
    virtual bool isStageOver() = 0;
    virtual void createItem() = 0;
    virtual int timerIntervalMsec() const { return 0; }
    // Whether the batch that ends the stage still logs its progress line after "Done.".
    virtual bool logsProgressAfterDone() const { return true; }

    Engine *engine() const;

    TestDataFillerContext *m_context;
    ProgressCounter m_progressCounter;

private slots:
    void createNextItems();

private:
    GreenTimer *m_timer = nullptr;
};

} // namespace initial_data_filler_impl
