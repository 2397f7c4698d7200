"""Screen sharing from a publisher to a room, key-frame requests, and remote control of the publisher's machine."""
from .fields import Bytes, Int64, Int64List, request, response

MESSAGES = {
    135: ("NotifyScreenSharingFinishedCommand", [Int64()]),
    136: ("ScreenSharingFinishedEvent", [Int64(), Int64()]),
    # Room, master (controlling) user, slave (controlled) user, the input bytes.
    171: ("RemoteUserInputEvent", [Int64(), Int64(), Int64(), Bytes(300)]),
    245: ("SendScreenVideoFrameRequest", request(Int64(), Bytes(400))),
    246: ("SendScreenVideoFrameResponse", response()),
    247: ("ScreenVideoFrameEvent", [Int64(), Int64(), Bytes(400)]),
    261: ("SetRemoteControlEnabledRequest", request(Int64(), Int64List(sorted_set=True))),
    262: ("SetRemoteControlEnabledResponse", response()),
    # Allower, room, the users granted control.
    263: ("RemoteControlEnabledEvent", [Int64(), Int64(), Int64List(sorted_set=True)]),
    311: ("KeyFrameForScreenSharingRequiredRequest", request(Int64(), Int64())),
    312: ("KeyFrameForScreenSharingRequiredResponse", response()),
    313: ("KeyFrameForScreenSharingRequiredEvent", [Int64()]),
}
