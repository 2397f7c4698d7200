#pragma once

// The scheduler weighs a Linux thread by its nice value; Qt's thread priorities change nothing for ordinary
// threads. Work that may wait without anyone noticing (sampling) or that serves newcomers (TLS handshakes,
// password hashes) runs under the idle policy, so that a burst of it delays new logins rather than the messages of
// the sessions already in: those threads still get every CPU nobody else wants, and give it up as soon as an
// ordinary thread wakes. At nice 19 alone they did not: the scheduler lets a thread it has picked run out its time
// slice, milliseconds, whatever its weight, and a stream of handshakes kept the socket workers waiting for a CPU a
// third of the time.
class ThreadPriority
{
public:
    // Puts the calling thread under the idle policy, at nice 19 besides (which is what stays when the policy is
    // refused). False, with a warning, when the system refused either.
    static bool lowerCurrentThread();
};
