#pragma once

namespace qtaux_network_impl {

// OpenSSL's "default" provider, loaded once per process on first request; the certificate loader and the
// AES utility share it.
class OpenSslDefaultProvider
{
public:
    static void ensureLoaded();
};

} // namespace qtaux_network_impl
