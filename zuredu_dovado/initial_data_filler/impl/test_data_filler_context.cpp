/*
 * Loads the configuration in the constructor, which ends the process when that fails, so
 * populators can read it without a check of their own. The engine is fetched from the server on
 * each call rather than stored.
 */
#include "test_data_filler_context.h"

#include "zuredu_dovado.h"

#include <QDebug>
#include <QFileInfo>

#include <cstdlib>

namespace initial_data_filler_impl {

TestDataFillerContext::TestDataFillerContext(const QString &configFilePath, ZureduDovado *server)
    : QObject(server)
    , m_server(server)
{
    const QFileInfo entry(configFilePath);
    // Tested first so that a wrong path gets its own message, whose absolute form shows where a
    // relative path was looked for.
    if (!entry.exists()) {
        qCritical() << "Test data filler config not found:" << entry.absoluteFilePath();
        std::exit(1);
    }
    m_config = TestDataFillerConfig::fromJsonConfigFile(entry.absoluteFilePath());
}

Engine *TestDataFillerContext::engine() const
{
    return m_server->engine();
}

} // namespace initial_data_filler_impl
