"""Invitations into rooms: sending, accepting and declining one, with their answers and notices."""
from .fields import Int64, request, response

MESSAGES = {
    248: ("SendInviteRequest", request(Int64(), Int64())),
    249: ("SendInviteResponse", response()),
    250: ("InviteReceivedEvent", [Int64(), Int64()]),
    251: ("AcceptInviteRequest", request(Int64(), Int64())),
    252: ("AcceptInviteResponse", response()),
    253: ("InviteAcceptedEvent", [Int64(), Int64()]),
    254: ("DeclineInviteRequest", request(Int64(), Int64())),
    255: ("DeclineInviteResponse", response()),
    256: ("InviteDeclinedEvent", [Int64(), Int64()]),
}
