#pragma once

// The scheduler weighs a Linux thread by its nice value; Qt's thread priorities change nothing for ordinary
// threads. Work that may wait without anyone noticing (sampling) or that serves newcomers (TLS handshakes,
// password hashes) runs at the lowest weight, so that a burst of it delays new logins rather than the messages of
// the sessions already in: those threads still get every CPU nobody else wants.
class ThreadPriority
{
public:
    // Gives the calling thread the lowest weight (nice 19). False, with a warning, when the system refused.
    static bool lowerCurrentThread();
    // Gives the calling thread a tenth of an ordinary thread's weight (nice 10): for the pools that do the long work
    // of requests, so that one user's requests that keep every pool thread busy do not take the processors from the
    // threads that take and answer everyone's requests (the main thread, the connections' threads). Such a thread
    // still runs beside work of its own weight, such as a build under nice, and gets every CPU nobody else wants.
    static bool lowerCurrentThreadForLongWork();
};
