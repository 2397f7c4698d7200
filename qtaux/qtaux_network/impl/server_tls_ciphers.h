#pragma once

#include <QList>
#include <QSslCipher>

namespace qtaux_network_impl {

// The cipher suites the server's port offers: every TLS 1.3 suite, and of TLS 1.2 only those with an ephemeral
// elliptic-curve key exchange and an AEAD cipher (AES-GCM, ChaCha20-Poly1305). A suite with RSA key exchange gives
// away every recorded session with the server's key, and the CBC suites with SHA-1 are the ones padding-oracle and
// timing attacks have been aimed at; every client this server serves speaks one of those kept. The list is the TLS
// library's own, filtered once; the clients the server makes itself (mail, directory, control link) keep theirs.
const QList<QSslCipher> &serverTlsCiphers();

} // namespace qtaux_network_impl
