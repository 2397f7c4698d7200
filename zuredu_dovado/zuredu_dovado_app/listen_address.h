#pragma once

#include "host_port.h"

#include <QString>

// The address the server listens on, as the command line gives it and as the listener needs it: an IP address.
// An IP address stays as it is. A host name is resolved once, at start-up and synchronously, and the server then
// listens on one of its addresses only (IPv4 first); a listener given a name would listen on every interface. A
// host that is meant as an address (only digits and dots, or a colon in it) but is none is refused without a
// lookup, so that a mistyped address is reported as such.
class ListenAddress
{
public:
    // The host port with an IP address as host; null with the reason in errorText when there is none.
    static HostPort resolve(const HostPort &hostPort, QString *errorText);
};
