#include "openssl_default_provider.h"

#include <QDebug>

#include <openssl/provider.h>

namespace qtaux_network_impl {

namespace {

// Keeps the provider loaded for the life of the process and gives it back before OpenSSL's own clean-up at
// exit, which runs after this static is destroyed because OpenSSL registered it first.
class LoadedProvider
{
public:
    LoadedProvider()
        : m_provider(OSSL_PROVIDER_load(nullptr, "default"))
    {
        if (m_provider == nullptr)
            qCritical() << "Cannot load the OpenSSL default provider";
    }
    ~LoadedProvider()
    {
        if (m_provider != nullptr)
            OSSL_PROVIDER_unload(m_provider);
    }
    LoadedProvider(const LoadedProvider &) = delete;
    LoadedProvider &operator=(const LoadedProvider &) = delete;

private:
    OSSL_PROVIDER *m_provider;
};

} // namespace

void OpenSslDefaultProvider::ensureLoaded()
{
    // A function-local static: the thread-safe one-time load.
    static const LoadedProvider provider;
}

} // namespace qtaux_network_impl
