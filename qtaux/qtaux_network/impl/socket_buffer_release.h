#pragma once

class QSslSocket;

namespace qtaux_network_impl {

// Lets an accepted socket give back the memory of its byte buffers once they are drained.
//
// Qt's sockets keep the block of each read and write buffer after it has been emptied, to reuse it for the next
// bytes: 16 KiB for reading and 32 KiB for writing, on the TLS socket and again on the plain socket beneath it, so
// about 100 KiB for every connection that has once read and written, although an idle connection holds no bytes.
// With a block size of 1 KiB, a buffer takes blocks as large as the bytes it is given (at least 1 KiB) and frees a
// larger block as soon as everything in it has been read or written. A busy connection pays one allocation per
// burst instead of none; an idle one keeps at most 1 KiB per buffer.
//
// Call right after QSslSocket::setSocketDescriptor, which creates the plain socket and both sockets' buffers.
void releaseDrainedBuffers(QSslSocket *socket);

} // namespace qtaux_network_impl
