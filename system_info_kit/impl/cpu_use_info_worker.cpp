/*
 * Samples processor use on one shared background thread. Each pass reads three /proc records into
 * a CpuTimes, compares it with the last good one and emits the shares. Signal connections decide
 * whether the thread runs, so updateRunningState() has to follow a change in them.
 */
#include "cpu_use_info_worker.h"

#include <QDebug>
#include <QMetaMethod>

#include <unistd.h>

namespace system_info_kit_impl {

namespace {

// The main thread of a Linux process has the process's id as its thread id.
QByteArray mainThreadStatPath()
{
    return QByteArrayLiteral("/proc/self/task/") + QByteArray::number(static_cast<qint64>(::getpid()))
        + QByteArrayLiteral("/stat");
}

}  // namespace

CpuUseInfoWorker *CpuUseInfoWorker::instance()
{
    static CpuUseInfoWorker worker;
    return &worker;
}

CpuUseInfoWorker::CpuUseInfoWorker()
    : SamplingWorkerThread(nullptr)
{
    qRegisterMetaType<CpuUseInfo>("CpuUseInfo");
}

CpuUseInfoWorker::~CpuUseInfoWorker()
{
    // The loop calls the overridden sampleAndEmit(), so the thread must end before this part of
    // the object is destroyed.
    if (isRunning())
        stop();
}

CpuUseInfo CpuUseInfoWorker::fetch()
{
    CpuTimes times;
    QByteArray content;
    if (!readProcFile("/proc/stat", &content) || !parseSystemCpuTimes(content, &times.systemIdle, &times.systemTotal)) {
        qCritical() << "Error on reading /proc/stat";
        return CpuUseInfo();
    }
    if (!readProcFile("/proc/self/stat", &content) || !parseTaskCpuTime(content, &times.process)) {
        qCritical() << "Error on reading /proc/self/stat";
        return CpuUseInfo();
    }
    static const QByteArray threadStatPath = mainThreadStatPath();
    if (!readProcFile(threadStatPath.constData(), &content) || !parseTaskCpuTime(content, &times.mainThread)) {
        qCritical() << "Error on reading" << threadStatPath;
        return CpuUseInfo();
    }

    // With 400 more total ticks, 300 of them idle, and 40 more for the process, this gives 25
    // percent busy and 10 percent for the process.
    const CpuUseInfo info = cpuUseInfoBetween(m_previousTimes, times);
    // Reached only after three good readings, so a failed pass keeps the old baseline and the next
    // sample spans the longer interval.
    m_previousTimes = times;
    return info;
}

void CpuUseInfoWorker::updateRunningState()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&CpuUseInfoWorker::cpuUseInfoChanged))) {
        if (!isRunning())
            start(QThread::LowestPriority);
    } else if (isRunning()) {
        stop();
    }
}

void CpuUseInfoWorker::sampleAndEmit()
{
    const CpuUseInfo info = fetch();
    if (!isInterruptionRequested())
        emit cpuUseInfoChanged(info);
}

}  // namespace system_info_kit_impl
