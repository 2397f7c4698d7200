#pragma once

// The seven permissions that concern the whole messaging space. One set is one layer: the server-wide basic
// set or a user's personal set; Inherited leaves the decision to the layer beneath.

#include "permission_set_fields.h"

#include <QByteArray>
#include <QString>

#include <concepts>

// The fields in order (the order of the positional constructor, of the byte form's keys and of the debug text).
#define TESMAR_GLOBAL_PERMISSIONS_FIELDS(X)                                                                            \
    X(canCreatePrivateRoom, 1)                                                                                         \
    X(canCreatePublicRoom, 2)                                                                                          \
    X(canSeeOtherUsersPropertiesPersonalDetails, 3)                                                                    \
    X(canChangePassword, 4)                                                                                            \
    X(uiCanSeeTaskBoard, 5)                                                                                            \
    X(uiCanSeeMeetingBoard, 6)                                                                                         \
    X(canRenewWebApiAccessToken, 7)

class GlobalPermissions
{
public:
    // Sets fields by name: GlobalPermissions::Builder().canChangePassword(PermissionState::Denied).build().
    class Builder;

    static constexpr int FieldCount = 0 TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_COUNT);

    // All Inherited.
    GlobalPermissions() = default;
    // Every field, in field order. Positions are easily mixed up; code that names its fields uses Builder.
    template <typename... States>
        requires(sizeof...(States) == FieldCount && (std::convertible_to<const States &, PermissionState> && ...))
    explicit GlobalPermissions(const States &...inFieldOrder)
    {
        const PermissionState states[] = {PermissionState(inFieldOrder)...};
        const PermissionState *next = states;
        TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_TAKE_NEXT)
    }

    TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_ACCESSOR)

    static const GlobalPermissions &allDenied();
    static const GlobalPermissions &allGranted();

    QByteArray toByteArray() const;
    // Reads the byte form, or the older list of two Bool values; false with *out untouched for other bytes.
    static bool fromByteArray(const QByteArray &bytes, GlobalPermissions *out);
    // Empty bytes give all Inherited; bytes that cannot be read give all Denied.
    static GlobalPermissions fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const GlobalPermissions &, const GlobalPermissions &) = default;

private:
    void fill(const PermissionState &state);
    // False, with the fields untouched, for bytes that are no ArgMap.
    bool readFields(const QByteArray &bytes);

    TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_MEMBER)
};

class GlobalPermissions::Builder
{
public:
    // Fields the builder is not told about stay as in the start value.
    Builder() = default;
    explicit Builder(const GlobalPermissions &start)
        : m_value(start)
    {
    }

    TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_BUILDER_SETTER)

    GlobalPermissions build() const { return m_value; }

private:
    GlobalPermissions m_value;
};
