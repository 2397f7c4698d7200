#include "impl/socket_buffer_release.h"

#include <QSslSocket>

// The block size of a device's buffers is not public API: the private headers of the installed Qt declare it (as
// for the shared TLS context), so a Qt that changes it fails to build rather than misbehave.
#include <QtCore/private/qiodevice_p.h>
#include <QtNetwork/private/qsslsocket_p.h>

namespace qtaux_network_impl {

namespace {

// A drained block no larger than this is kept for the next bytes. Not 0: a line read of unknown length grows its
// result by the block size at each step.
constexpr int KeptBlockSize = 1024;

void releaseWhenDrained(QIODevice *device)
{
    auto *d = static_cast<QIODevicePrivate *>(QObjectPrivate::get(device));
    for (QRingBuffer &buffer : d->readBuffers)
        buffer.setChunkSize(KeptBlockSize);
    for (QRingBuffer &buffer : d->writeBuffers)
        buffer.setChunkSize(KeptBlockSize);
}

} // namespace

void releaseDrainedBuffers(QSslSocket *socket)
{
    releaseWhenDrained(socket);
    auto *d = static_cast<QSslSocketPrivate *>(QObjectPrivate::get(socket));
    if (d->plainSocket != nullptr)
        releaseWhenDrained(d->plainSocket);
}

} // namespace qtaux_network_impl
