#pragma once

#include "test_data_filler_config.h"

#include <QObject>

class Engine;
class ZureduDovado;

namespace initial_data_filler_impl {

// The configuration of a test-data run and the server it fills, which every populator reads. A child of the
// server, so that a run never outlives the objects it writes to.
class TestDataFillerContext : public QObject
{
public:
    // Reads the configuration file (a relative path is taken from the working directory). A path that names
    // nothing, an unreadable file or one that is not JSON ends the process with exit status 1.
    TestDataFillerContext(const QString &configFilePath, ZureduDovado *server);

    ZureduDovado *server() const { return m_server; }
    Engine *engine() const;
    const TestDataFillerConfig &config() const { return m_config; }

private:
    ZureduDovado *m_server;
    TestDataFillerConfig m_config;
};

} // namespace initial_data_filler_impl
