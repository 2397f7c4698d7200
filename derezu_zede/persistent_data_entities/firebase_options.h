#pragma once

// The three identifiers of the Firebase project that clients need to receive push notifications.

#include "value_fields.h"

#include <QString>

class FirebaseOptions
{
#define FirebaseOptions_FIELDS(F)                                                                                      \
    F(QString, projectId, {}, "m_projectId")                                                                           \
    F(QString, applicationId, {}, "m_applicationId")                                                                   \
    /* The text gives its length only. */                                                                              \
    F(QString, apiKey, {}, "m_apiKey.size()")
    TESMAR_PLAIN_VALUE_FIELDS(FirebaseOptions)

public:
    QString toString() const;

    friend bool operator==(const FirebaseOptions &, const FirebaseOptions &) = default;
};
