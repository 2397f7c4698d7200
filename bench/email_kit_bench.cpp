// The SMTP client's mail queue: mails per second through one connection to a local aiosmtpd, and the memory
// that waiting mails hold.
#include "bench_support.h"
#include "smtp_client.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures SmtpClient from two sides: how fast queued mails drain into a local server process, and
// how much heap they take while no server answers. Both parts build their mails with the same
// helper. The throughput part queues a round at once, then runs the event loop until the client's
// finished signal has raised a shared counter far enough. The memory part compares heap readings
// taken before the client exists and while it holds the queue.
constexpr int MailsPerRound = 1000;
constexpr int MailBytes = 10 * 1024;

// aiosmtpd on 127.0.0.1 that accepts every mail and keeps none.
class Sink
{
public:
    // The server announces itself with a first line such as "PORT 2525"; the number starts after
    // five characters. No output within 20 seconds, or any other first line, counts as failure.
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setWorkingDirectory(QStringLiteral(EMAIL_KIT_PEER_DIR));
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(EMAIL_KIT_PEER_DIR "/smtp_sink.py"),
                                                             "--dir", m_dir.path(), "--no-record"});
        if (!m_process.waitForReadyRead(20000))
            return false;
        const QByteArray line = m_process.readLine().trimmed();
        m_port = quint16(line.mid(5).toUInt());
        return line.startsWith("PORT ");
    }
    // Waits for the process to end after killing it, so it is gone before the members are
    // destroyed.
    ~Sink()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }

private:
    // Declared before the process, so it is destroyed after it and the directory outlives the
    // server using it.
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// Takes the counter by reference, because the signal handler changes it while the loop below runs.
// The deadline of ten minutes covers the whole wait, not a single mail.
bool waitForReports(const int &reports, int count)
{
    const QDeadlineTimer deadline(600000);
    while (reports < count && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return reports >= count;
}

// Distinct texts, so that no two mails share their bodies.
EmailMessage mail(int number, int bodyBytes)
{
    QString body = QStringLiteral("Mail %1\n").arg(number);
    // Overshoots by whole lines and then cuts: for mail 5 and 100 characters the length goes 7,
    // 52, 97, 142 and is cut to 100.
    while (body.size() < bodyBytes)
        body += QStringLiteral("A line of text in the body of mail number %1.\n").arg(number);
    body.truncate(bodyBytes);
    // Cutting keeps the capacity, and that slack would be counted in the heap per mail.
    body.squeeze();
    return EmailMessage(EmailAddress("sender@example.com", "Sender"),
                        {EmailAddress(QStringLiteral("user%1@example.com").arg(number), "User")},
                        QStringLiteral("Mail %1").arg(number), body, EmailMessage::PlainText);
}

void BM_MailsThroughOneConnection(benchmark::State &state)
{
    Sink sink;
    if (!sink.start()) {
        state.SkipWithError("aiosmtpd does not start");
        return;
    }
    QList<EmailMessage> mails;
    for (int i = 0; i < MailsPerRound; ++i)
        mails.append(mail(i, MailBytes));

    // Both counters are declared before the client, so they outlive the handler that refers to
    // them.
    int reports = 0;
    int failures = 0;
    std::unique_ptr<SmtpClient> client(SmtpClient::create(
        SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", sink.port(), "", "", true), QString(), nullptr));
    QObject::connect(client.get(), &SmtpClient::mailMessageSendingFinished,
                     [&](const QString &, const SmtpClientError &error) {
                         // Failed mails count as reported too, so a failure does not hold up the
                         // wait; it is judged after the rounds.
                         ++reports;
                         failures += error == SmtpClientError::NoError ? 0 : 1;
                     });
    // The session is established before the clock starts.
    client->send(mails.first(), QString());
    if (!waitForReports(reports, 1)) {
        state.SkipWithError("no session");
        return;
    }

    for (auto _ : state) {
        // The counter is never set back, and the first mail already raised it to 1, so the targets
        // are 1001, 2001 and 3001.
        const int target = reports + MailsPerRound;
        for (const EmailMessage &message : mails)
            client->send(message, QString());
        if (!waitForReports(reports, target)) {
            state.SkipWithError("mails not reported in time");
            return;
        }
    }
    if (failures > 0)
        state.SkipWithError("mails failed");
    state.SetItemsProcessed(state.iterations() * MailsPerRound);
    state.SetBytesProcessed(state.iterations() * MailsPerRound * qint64(MailBytes));
}
BENCHMARK(BM_MailsThroughOneConnection)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Mails waiting while the server cannot be reached: the heap they take, per mail.
void BM_WaitingQueueMemory(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int bodyBytes = int(state.range(1));
    SmtpClientConfig unreachable(SmtpClientConfig::SMTP, "127.0.0.1", 1, "", "", true);
    // One hour between attempts keeps reconnecting out of the measurement.
    unreachable.m_reconnectDelayMs = 3600000;
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench_support::finishTurn();
        const qint64 before = bench_support::heapInUse();
        state.ResumeTiming();
        std::unique_ptr<SmtpClient> client(SmtpClient::create(unreachable, QString(), nullptr));
        for (int i = 0; i < count; ++i)
            client->send(mail(i, bodyBytes), QString());
        state.PauseTiming();
        // Must be read before the client is reset, while the mails are still queued. The
        // difference includes the client's own objects, which the division spreads over the mails.
        bytes = bench_support::heapInUse() - before;
        client.reset();
        bench_support::finishTurn();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = double(bytes) / (1024 * 1024);
    state.counters["heap_per_mail_B"] = double(bytes) / count;
    state.counters["body_B"] = bodyBytes;
}
BENCHMARK(BM_WaitingQueueMemory)
    ->Args({10000, 100})
    ->Args({10000, MailBytes})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
