/*
 * Runs a stage as timer ticks, each filling one batch and then returning to the event loop. The
 * subclass supplies the preparation, the end test and the item, while the order of these calls is
 * fixed here.
 */
#include "populator.h"

#include "green_timer.h"
#include "test_data_filler_context.h"

#include <QDebug>

namespace initial_data_filler_impl {

Populator::Populator(TestDataFillerContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

Populator::~Populator() = default;

Engine *Populator::engine() const
{
    return m_context->engine();
}

void Populator::startAndDeleteLaterWhenDone()
{
    if (m_timer) {
        qCritical() << "Already started";
        return;
    }
    qDebug().noquote() << stageLine();
    // Runs before the first batch, so a subclass can still replace the progress counter here, as
    // the private rooms do.
    prepare();
    m_timer = new GreenTimer(this);
    connect(m_timer, &GreenTimer::timeout, this, &Populator::createNextItems);
    m_timer->setInterval(timerIntervalMsec());
    m_timer->start();
}

void Populator::createNextItems()
{
    m_progressCounter.startBatch();
    while (m_progressCounter.hasBatchTime()) {
        // Tested before the item, so a stage with nothing to make ends on its first tick.
        if (isStageOver()) {
            qDebug() << "Done.";
            m_timer->stop();
            emit done();
            // Deletion waits for the event loop, so the members can still be used for the progress
            // line below.
            deleteLater();
            if (logsProgressAfterDone())
                break;
            return;
        }
        createItem();
        m_progressCounter.increment();
    }
    qDebug().noquote() << m_progressCounter.toString();
}

} // namespace initial_data_filler_impl
