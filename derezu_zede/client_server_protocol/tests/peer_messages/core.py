from .fields import String

MESSAGES = {
    70: ("ServerErrorEvent", [String(400)]),
}
