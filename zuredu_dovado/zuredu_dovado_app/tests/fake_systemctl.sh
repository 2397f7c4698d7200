#!/bin/sh
# A stand-in for systemctl in tests: records every call and keeps the service's ActiveState in a file.
# FAKE_SYSTEMCTL_START=activating leaves a started service stuck before running;
# FAKE_SYSTEMCTL_FAIL names a command that fails.
echo "$*" >> "$FAKE_SYSTEMCTL_LOG"
if [ -n "$FAKE_SYSTEMCTL_FAIL" ] && [ "$1" = "$FAKE_SYSTEMCTL_FAIL" ]; then
    echo "Failed to $1 unit: Access denied" >&2
    exit 1
fi
case "$1" in
    show) cat "$FAKE_SYSTEMCTL_STATE" 2>/dev/null || echo inactive ;;
    start) echo "${FAKE_SYSTEMCTL_START:-active}" > "$FAKE_SYSTEMCTL_STATE" ;;
    stop) echo inactive > "$FAKE_SYSTEMCTL_STATE" ;;
    enable|disable|daemon-reload) ;;
    *) echo "Unknown command verb $1." >&2; exit 1 ;;
esac
