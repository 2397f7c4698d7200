#pragma once

// Chooses the event dispatcher of the server's threads; called first in main, before the application object
// exists (Qt makes a thread's dispatcher with the thread, from the process's environment).
//
// Qt's own dispatcher, not GLib's: the server uses no GLib library, and GLib's dispatcher wakes its loop with a
// system call for every event posted within a turn. A message posted to a room of a thousand browsers posts a
// flush for each of their TLS sockets, and with GLib half of the main thread's time for it went to those wake-ups
// and to GLib's bookkeeping of every descriptor on each turn. An administrator's QT_NO_GLIB setting is kept.
void chooseServerEventDispatcher();
