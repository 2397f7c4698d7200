#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace network_message_processor_impl {

// Decides off the main thread whether pictures may be stored (userPictureRefusal decodes the whole image, a second
// or more for a large one, which every other client would wait for on the main thread) and hands the decisions back
// to the main thread in the order the pictures came, so that of two changes of one picture the later one is the one
// that stays, as when they were decided on the main thread. Only a few pictures are decoded at once: each may take
// up to kMaxUserPictureDecodedBytes, and the other clients' work needs the pool's other threads. Main thread only.
class UserPictureChecks
{
public:
    // Runs userPictureRefusal on the global thread pool (the empty data, a removal, needs no decoding but keeps its
    // place in the order), then apply with the refusal (empty when the picture passes) on the main thread, after
    // the apply of every earlier check. A check that fails on the pool (it threw) keeps its place as well and runs
    // failed in place of apply, so that the checks behind it go on. Both are skipped when context is gone by then.
    static void check(QObject *context, const QByteArray &imageData, std::function<void(const QString &)> apply,
                      std::function<void()> failed);

    // Pictures decoded at the same time.
    static constexpr int kMaxRunning = 2;
};

} // namespace network_message_processor_impl
