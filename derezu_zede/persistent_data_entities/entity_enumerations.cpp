/*
 * Builds the value lists of four enumerations from their name tables, each once, on the first
 * call, into a function-local static whose reference stays valid, and decides which account status
 * changes are allowed.
 */
#include "entity_enumerations.h"

namespace {

template <typename Enum>
QList<Enum> valuesOf()
{
    QList<Enum> values;
    for (const ValueEnumName &entry : Enum::names)
        values.append(Enum(static_cast<typename Enum::Value>(entry.value)));
    return values;
}

} // namespace

const QList<UserStatus> &UserStatus::allValues()
{
    static const QList<UserStatus> values = valuesOf<UserStatus>();
    return values;
}

bool UserStatus::isTransitionAllowed(Value newValue) const
{
    // DeletionInProgress leads back only to Suspended, so reactivating such an account takes two
    // moves. The critical line is reached only by a number outside the three cases.
    switch (newValue) {
    case Active:
        return value() == Suspended;
    case Suspended:
        return value() == Active || value() == DeletionInProgress;
    case DeletionInProgress:
        return value() != DeletionInProgress;
    }
    qCritical() << "Unexpected newValue:" << int(newValue);
    return false;
}

const QList<PermissionState> &PermissionState::allValues()
{
    static const QList<PermissionState> values = valuesOf<PermissionState>();
    return values;
}

const FlatSet<IssueType> &IssueType::allValues()
{
    static const FlatSet<IssueType> values(valuesOf<IssueType>());
    return values;
}

const FlatSet<IssueStatus> &IssueStatus::allValues()
{
    static const FlatSet<IssueStatus> values(valuesOf<IssueStatus>());
    return values;
}
