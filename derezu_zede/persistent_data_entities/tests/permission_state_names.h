#pragma once

// One-letter names of the three permission states, for the tables of the permission tests.
#include "entity_enumerations.h"

inline const PermissionState D(PermissionState::Denied);
inline const PermissionState G(PermissionState::Granted);
inline const PermissionState I(PermissionState::Inherited);
