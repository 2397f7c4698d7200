/*
 * Binds the abstract control executor to its implementation class, so callers need only the public
 * header; the given parent is passed on to the new object.
 */
#include "zuredu_dovado_control_executor.h"

#include "impl/zuredu_dovado_control_executor_impl.h"

ZureduDovadoControlExecutor *ZureduDovadoControlExecutor::create(
    Engine *engine, const HostPort &controlServer, const HostPort &listening,
    const QList<QSslCertificate> &extraTrustedCertificates, QObject *parent)
{
    return new zuredu_dovado_control_executor_impl::ZureduDovadoControlExecutorImpl(
        engine, controlServer, listening, extraTrustedCertificates, parent);
}
