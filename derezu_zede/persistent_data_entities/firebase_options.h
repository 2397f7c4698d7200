#pragma once

// The three identifiers of the Firebase project that clients need to receive push notifications.

#include "value_fields.h"

#include <QString>

class FirebaseOptions
{
#define FirebaseOptions_FIELDS(F)                                                                                      \
    F(QString, projectId, {}, Value)                                                                                   \
    F(QString, applicationId, {}, Value)                                                                               \
    /* The text gives its length only. */                                                                              \
    F(QString, apiKey, {}, Size)
    TESMAR_PLAIN_VALUE_FIELDS(FirebaseOptions)

public:
    QString toString() const;

    friend bool operator==(const FirebaseOptions &, const FirebaseOptions &) = default;
};
