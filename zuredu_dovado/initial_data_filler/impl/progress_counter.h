#pragma once

#include <QElapsedTimer>
#include <QString>

namespace initial_data_filler_impl {

// What a stage of a test-data run has made, for its progress line after every batch: the number created, the
// share of the total and the rate of the last batch.
class ProgressCounter
{
public:
    ProgressCounter() = default;
    ProgressCounter(const QString &name, qint64 total);

    void startBatch();
    // True for the first second of a batch.
    bool hasBatchTime() const;
    void increment();

    qint64 created() const { return m_created; }
    qint64 total() const { return m_total; }

    // "1000 (25.00%) users created; 249/sec": the percentage only with a total, the rate only once the batch
    // clock shows time.
    QString toString() const;
    // The same text for a batch that has run batchMsec milliseconds.
    QString toString(qint64 batchMsec) const;

private:
    QElapsedTimer m_batchClock;
    QString m_name;
    qint64 m_total = 0;
    qint64 m_created = 0;
    qint64 m_createdInBatch = 0;
};

} // namespace initial_data_filler_impl
