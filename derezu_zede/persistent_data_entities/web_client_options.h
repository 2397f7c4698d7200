#pragma once

// Whether the JSON web API and the browser client are served; stored as a server property.

#include "value_fields.h"

#include <QByteArray>
#include <QString>

class WebClientOptions
{
#define WebClientOptions_FIELDS(F)                                                                                     \
    F(bool, isWebApiEnabled, {}, Value)                                                                                \
    F(bool, isWebClientEnabled, {}, Value)
    TESMAR_VALUE_FIELDS(WebClientOptions)

public:
    // The settings in force while the database holds no such property.
    static const WebClientOptions &defaultOptions();

    // Empty bytes for the null record, otherwise two elements.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static WebClientOptions fromByteArray(const QByteArray &bytes);
};
