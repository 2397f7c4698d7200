#pragma once

// What the two permission sets generate from their field lists. A list is a macro taking X and calling
// X(field, key) once per field, in field order: field is the accessor's name (the member is m_<field>), key the
// field's key in the byte form. Each set writes its fields once, in its list; members, accessors, the builder's
// setters, the byte form, the debug text and the resolvers all expand it.

#include "entity_enumerations.h"

#define TESMAR_PERMISSION_COUNT(field, key) +1
#define TESMAR_PERMISSION_KEY(field, key) key,
#define TESMAR_PERMISSION_MEMBER(field, key) PermissionState m_##field;
#define TESMAR_PERMISSION_ACCESSOR(field, key)                                                                         \
    const PermissionState &field() const { return m_##field; }
#define TESMAR_PERMISSION_BUILDER_SETTER(field, key)                                                                   \
    Builder &field(const PermissionState &value)                                                                       \
    {                                                                                                                  \
        m_value.m_##field = value;                                                                                     \
        return *this;                                                                                                  \
    }
// Inside the positional constructor: takes the next of the values given in field order.
#define TESMAR_PERMISSION_TAKE_NEXT(field, key) m_##field = *next++;
// Inside a member function: the field as the byte form sees it (permission_set_codec::FieldRef).
#define TESMAR_PERMISSION_FIELD_REF(field, key) {key, &m_##field},
// Inside a member function with a PermissionState named state.
#define TESMAR_PERMISSION_FILL(field, key) m_##field = state;

namespace permission_set_fields {

// The byte form writes every key in ascending order and reads keys by their number: a list numbers its fields
// 1, 2, 3, ... in field order.
template <size_t N>
constexpr bool keysCountFromOne(const int (&keys)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (keys[i] != int(i) + 1)
            return false;
    }
    return true;
}

} // namespace permission_set_fields
