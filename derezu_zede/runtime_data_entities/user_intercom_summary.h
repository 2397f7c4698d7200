#pragma once

// Where one user's intercom audio and camera pictures come from and go to, as sets of room ids.

#include "flat_set.h"
#include "value_fields.h"

#include <QString>

// The null summary has user id 0 and four empty sets.
class UserIntercomSummary
{
#define UserIntercomSummary_FIELDS(F)                                                                                  \
    F(qint64, userId, {}, Value)                                                                                       \
    F(FlatSet<qint64>, roomIdsToReceiveAudioFrom, {}, Labelled(Value, "m_roomIdsToReceiveAudioFrom.list()"))           \
    F(FlatSet<qint64>, roomIdsToStreamAudioTo, {}, Labelled(Value, "m_roomIdsToStreamAudioTo.list()"))                 \
    F(FlatSet<qint64>, roomIdsToReceiveCameraFrom, {}, Labelled(Value, "m_roomIdsToReceiveCameraFrom.list()"))         \
    F(FlatSet<qint64>, roomIdsToStreamCameraTo, {}, Labelled(Value, "m_roomIdsToStreamCameraTo.list()"))
    TESMAR_VALUE_FIELDS(UserIntercomSummary)

public:
    friend bool operator==(const UserIntercomSummary &, const UserIntercomSummary &) = default;
};
