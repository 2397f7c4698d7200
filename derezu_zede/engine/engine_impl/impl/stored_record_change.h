#pragma once

// The steps every change-by-function operation of the engines shares (changeUser, changeRoom, changeTextMessage,
// changeUserToRoomRelation): the stored record is read once, by the engine, so that a caller's read-modify-write
// cannot work on a copy it read earlier; the caller's change returns the new record, or nothing when there is
// nothing to write; a new record that names another key is refused, since writing it would overwrite that record;
// and what is left goes through the engine's own update path, with its checks and its event.

#include "engine_result.h"

#include <optional>
#include <utility>

namespace engine_impl {

// stored: the record as read (null when there is none); notFound: the refusal for a missing record; change: the
// caller's change; keyMoved: the refusal for a changed record whose key differs (a null refusal when it kept it);
// write: stores the changed record.
template <class Stored, class Change, class NotFound, class KeyMoved, class Write>
EngineResult<void> applyStoredRecordChange(const Stored &stored, NotFound &&notFound, const Change &change,
                                           KeyMoved &&keyMoved, Write &&write)
{
    if (stored.isNull())
        return notFound();
    const auto changed = change(stored);
    if (!changed)
        return {};
    EngineRefusal refusal = keyMoved(*changed);
    if (!refusal.isNull())
        return refusal;
    return write(*changed);
}

// For a change that returns only what is not part of the key (a membership's properties): it cannot move it.
inline constexpr auto keyCannotMove = [](const auto &) { return EngineRefusal(); };

} // namespace engine_impl
