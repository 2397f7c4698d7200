/*
 * Decides for each camera snapshot whether it may be relayed, with one point in time per user in
 * place of a counter and a timer. admit() first clears out idle accounts, then either moves the
 * user's time on or hands the snapshot to drop(), which decides about logging.
 */
#include "call/camera_snapshot_ration.h"

#include "monotonic_clock.h"
#include "zuredu_dovado.h"

#include <QDebug>

#include <algorithm>

namespace network_message_processor_impl {

namespace {

// The accounts are looked over at most this often.
constexpr qint64 kSweepIntervalMsec = 60 * 1000;

} // namespace

CameraSnapshotRation *CameraSnapshotRation::of(ZureduDovado *server)
{
    // The empty name matches a child of any name, so the type alone finds the ration made earlier.
    auto *ration = server->findChild<CameraSnapshotRation *>(QString(), Qt::FindDirectChildrenOnly);
    return ration ? ration : new CameraSnapshotRation(server);
}

CameraSnapshotRation::CameraSnapshotRation(QObject *parent, std::function<qint64()> clock)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : std::function<qint64()>(&monotonicMsec))
{
}

bool CameraSnapshotRation::admit(qint64 userId, qsizetype imageBytes)
{
    const qint64 now = m_clock();
    // This has to come before the reference below is taken, as removing entries from the hash
    // could leave it dangling.
    forgetIdle(now);
    Account &account = m_accounts[userId];
    // From idle at 10000, four snapshots at once move fullAtMsec to 12000. The fourth still
    // passes, being 1500 ahead, which is exactly the bound; a fifth is 2000 ahead and is dropped,
    // but passes at 10500.
    if (imageBytes > kMaxBytes || account.fullAtMsec - now > (kBurst - 1) * kIntervalMsec) {
        drop(account, userId, imageBytes, now);
        return false;
    }
    // Taking the later of the two keeps idle time from adding up to more than a full bucket.
    account.fullAtMsec = std::max(account.fullAtMsec, now) + kIntervalMsec;
    return true;
}

void CameraSnapshotRation::drop(Account &account, qint64 userId, qsizetype imageBytes, qint64 now)
{
    const bool isNewBurst = !account.hasDropped || now - account.lastDropMsec > kBurstGapMsec;
    account.hasDropped = true;
    // Unlogged drops move this on too, so a steady stream of drops stays one burst however long it
    // lasts.
    account.lastDropMsec = now;
    if (!isNewBurst)
        return;
    if (imageBytes > kMaxBytes)
        qWarning().nospace() << "Camera snapshots of userId=" << userId << " are not relayed: one of " << imageBytes
                             << " bytes passes the bound of " << kMaxBytes
                             << " bytes (the burst's further drops are not logged)";
    else
        qWarning().nospace() << "Camera snapshots of userId=" << userId << " are not relayed beyond " << kBurst
                             << " at once and one every " << kIntervalMsec
                             << " ms (the burst's further drops are not logged)";
}

void CameraSnapshotRation::forgetIdle(qint64 now)
{
    if (now - m_lastSweepMsec < kSweepIntervalMsec)
        return;
    m_lastSweepMsec = now;
    m_accounts.removeIf([now](const QHash<qint64, Account>::iterator &it) {
        const Account &account = it.value();
        return account.fullAtMsec <= now && (!account.hasDropped || now - account.lastDropMsec > kBurstGapMsec);
    });
}

} // namespace network_message_processor_impl
