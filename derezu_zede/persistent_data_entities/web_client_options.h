#pragma once

// Whether the JSON web API and the browser client are served; stored as a server property.

#include <QByteArray>
#include <QString>

class WebClientOptions
{
public:
    WebClientOptions() = default;
    WebClientOptions(bool isWebApiEnabled, bool isWebClientEnabled);

    // The settings in force while the database holds no such property.
    static const WebClientOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    bool isWebApiEnabled() const { return m_isWebApiEnabled; }
    bool isWebClientEnabled() const { return m_isWebClientEnabled; }

    // Empty bytes for the null record, otherwise two elements.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static WebClientOptions fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isWebApiEnabled = false;
    bool m_isWebClientEnabled = false;
};
