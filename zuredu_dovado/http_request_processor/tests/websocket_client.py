#!/usr/bin/python3
"""A WebSocket client for the tests: opens the event stream with the given headers and reports on stdout, one line
each: OPEN, then MESSAGE <compact JSON> per text message, then CLOSED <code> <reason>; REFUSED <detail> when the
opening handshake fails. A line "close" on stdin closes the socket normally."""

import argparse
import asyncio
import json
import os
import ssl
import sys

import websockets


# The test script stretches every ceiling of a wait by this factor on slow builds and machines.
try:
    TIME_FACTOR = max(1, int(os.environ.get("TESMAR_TEST_TIME_FACTOR", "1")))
except ValueError:
    TIME_FACTOR = 1


def report(*words):
    print(*words, flush=True)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--plain", action="store_true", help="ws:// instead of wss://")
    parser.add_argument("--cookie", help="the Cookie header")
    parser.add_argument("--origin", help="the Origin header")
    parser.add_argument("--path", default="/api/v1/events")
    args = parser.parse_args()

    context = None
    if not args.plain:
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
    scheme = "ws" if args.plain else "wss"
    headers = {"Cookie": args.cookie} if args.cookie is not None else {}
    try:
        socket = await websockets.connect(f"{scheme}://127.0.0.1:{args.port}{args.path}", ssl=context,
                                          extra_headers=headers, origin=args.origin, max_size=None,
                                          open_timeout=10 * TIME_FACTOR, close_timeout=10 * TIME_FACTOR,
                                          ping_timeout=20 * TIME_FACTOR)
    except Exception as error:  # the handshake failed: the test sees why
        report("REFUSED", type(error).__name__, error)
        return
    report("OPEN")

    async def close_on_request():
        line = await asyncio.get_running_loop().run_in_executor(None, sys.stdin.readline)
        if line.strip() == "close":
            await socket.close()

    closer = asyncio.ensure_future(close_on_request())
    try:
        async for message in socket:
            report("MESSAGE", json.dumps(json.loads(message), separators=(",", ":"), sort_keys=True))
    except websockets.ConnectionClosed:
        pass
    report("CLOSED", socket.close_code, socket.close_reason)
    closer.cancel()
    # The stdin reader thread may still wait for a line; leave without joining it.
    sys.stdout.flush()
    os._exit(0)


asyncio.run(main())
