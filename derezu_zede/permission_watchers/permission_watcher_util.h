#pragma once

// Tools built on the permission watchers.
//
// Main thread only. A caller that filters inside its own handler of the engine's events must have fetched
// EffectivePermissionsCache::instance(engine) before it connected, so that the cache has dropped what the event
// changed before the filter asks it.

#include "user_intercom_summary.h"

class Engine;

namespace PermissionWatcherUtil {

// The summary with only the rooms in which its user may do what each set asks: receive audio
// (IntercomListenPermissionWatcher), stream audio (IntercomTalkPermissionWatcher), receive camera pictures
// (IntercomWatchVideoPermissionWatcher) and stream them (IntercomStreamVideoPermissionWatcher). A null summary
// gives the null summary; the sets stay ascending.
UserIntercomSummary filterUserIntercomSummary(Engine *engine, const UserIntercomSummary &summary);

} // namespace PermissionWatcherUtil
