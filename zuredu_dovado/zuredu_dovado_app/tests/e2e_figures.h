#pragma once

// The figures a hostile end-to-end case measures while one peer misbehaves: the round trips of another user's pings
// and the growth of the server's resident memory. A case asserts them against bounds written for a quick machine and
// stretched by the test time factor (boundMsec), as every wait's ceiling is.

#include <QtGlobal>

#include <functional>

class E2eClient;

struct PingFigures {
    int answered = 0;
    qint64 p50Msec = -1;
    qint64 p99Msec = -1;
    qint64 maxMsec = -1;
};

// Sequential round trips of the client's pings; the answered count tells whether any went unanswered. Each
// round trip runs the test's event loop, so the other clients of the test read meanwhile; between two pings
// betweenPings runs, when given, and the pings end early when it returns false (a case that samples the server's
// memory and drives its peers as it goes, until they are done).
PingFigures pingFigures(E2eClient &client, int count, const std::function<bool()> &betweenPings = {});

// Prints the figures of a case under its name, for the run's log beside the assertions.
void printFigures(const char *name, const PingFigures &pings, qint64 rssBeforeKib, qint64 rssAfterKib);

// A bound in milliseconds for a figure of time, stretched by the test time factor.
qint64 boundMsec(qint64 quickMachineMsec);
