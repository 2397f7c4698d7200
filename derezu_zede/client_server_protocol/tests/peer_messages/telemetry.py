"""Telemetry: snapshot requests, the switch for snapshot events and the events themselves."""
from .fields import Bool, Const, Int16, Int32, Record, request, response, response_without_error

# A snapshot is an ArgMap: the Int16 key 0, then a ByteArray holding the one-element list of the TCP connection
# count (Int32).
SNAPSHOT = Record([Const(Int16(), 0), Record([Int32()])])

MESSAGES = {
    389: ("TelemetrySnapshotsRequest", request(Int32())),
    390: ("TelemetrySnapshotsResponse", response_without_error()),
    391: ("TelemetrySnapshotEvent", [SNAPSHOT]),
    392: ("SetTelemetryEventsEnabledRequest", request(Bool())),
    393: ("SetTelemetryEventsEnabledResponse", response()),
}
