#pragma once

#include "host_port.h"
#include "push_service_settings.h"
#include "ssl_certificate_file_options.h"

#include <QString>

// The server's configuration, built by the application from the command line and copied into the server object.
struct ZureduDovadoConfig
{
    HostPort m_listenHostPort;
    SslCertificateFileOptions m_sslCertificateFileOptions;
    bool m_isCloudMode = false;
    QString m_attachmentsDir;
    // The database was made by this start: no row names the files already in the attachments folder.
    bool m_isDatabaseNew = false;
    // Inactivity timeouts of web and mobile sessions.
    int m_webApiSessionTimeoutInSec = 1800;
    int m_mobileSessionTimeoutInSec = 604800;
    // Where push notifications and their access tokens come from.
    PushServiceSettings m_pushServiceSettings;
};
