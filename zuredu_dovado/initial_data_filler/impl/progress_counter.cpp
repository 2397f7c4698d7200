/*
 * Counts items for a stage's progress line and tells the stage when its batch has used up its
 * time. Starting a batch resets the clock and the batch count but not the overall count, so the
 * share grows over the run while the rate covers one batch.
 */
#include "progress_counter.h"

#include "text_formatters.h"

namespace initial_data_filler_impl {

namespace {
constexpr qint64 kBatchMsec = 1000;
}

ProgressCounter::ProgressCounter(const QString &name, qint64 total)
    : m_name(name)
    , m_total(total)
{
}

void ProgressCounter::startBatch()
{
    m_batchClock.start();
    m_createdInBatch = 0;
}

bool ProgressCounter::hasBatchTime() const
{
    // Until startBatch has run, the clock is invalid and there is no batch time.
    return m_batchClock.isValid() && m_batchClock.elapsed() < kBatchMsec;
}

void ProgressCounter::increment()
{
    ++m_created;
    ++m_createdInBatch;
}

QString ProgressCounter::toString() const
{
    return toString(m_batchClock.isValid() ? m_batchClock.elapsed() : 0);
}

QString ProgressCounter::toString(qint64 batchMsec) const
{
    QString text = QString::number(m_created);
    if (m_total != 0)
        text += QStringLiteral(" (") + PercentFormatter::format(double(m_created), double(m_total)) + QLatin1Char(')');
    text += QLatin1Char(' ') + m_name + QStringLiteral(" created;");
    // 250 items in 1001 ms give 250000 / 1001 = 249, rounded down; the test also keeps a batch of
    // 0 ms from dividing by zero.
    if (batchMsec > 0)
        text += QLatin1Char(' ') + QString::number(int(m_createdInBatch * 1000 / batchMsec)) + QStringLiteral("/sec");
    return text;
}

} // namespace initial_data_filler_impl
