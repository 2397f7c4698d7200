#pragma once

class QObject;

// The objects of the main thread that nobody owns but themselves (a request's handler, which deletes itself once it
// has answered). Those still waiting when the server stops (for a result the stop dropped, a retry, a held step)
// are deleted by the stop with deleteAll, while everything they reach still exists, rather than outliving it with
// pointers to it. Main thread only.
class SelfOwnedObjects
{
public:
    // From the object's construction to its destruction.
    static void add(QObject *object);
    static void remove(QObject *object);
    // Deletes every object still listed, and those it lists while they go.
    static void deleteAll();
};
