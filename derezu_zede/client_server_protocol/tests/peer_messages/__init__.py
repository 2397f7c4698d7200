"""Wire layouts of the message classes, stated independently of the server's code, for the protocol peer.

Every module of this package but fields.py, users.py and chat_records.py defines MESSAGES: {type number:
(class name, [field, ...])}, the complete argument list of the type in order (request id and error slot included).
The peer generates random messages from them; the values it generates are canonical (sets sorted, known enumeration
numbers, records that decode), so the server must re-encode every one byte for byte.
"""
import importlib
import pkgutil


def all_messages():
    messages = {}
    for module_info in pkgutil.iter_modules(__path__):
        module = importlib.import_module(__name__ + "." + module_info.name)
        # Modules without MESSAGES hold the vocabulary and shared records.
        for number, layout in getattr(module, "MESSAGES", {}).items():
            if number in messages:
                raise ValueError("type %d twice" % number)
            messages[number] = layout
    return messages
