#!/usr/bin/python3
"""The browsers of websocket_fan_out_bench: one process holds the event streams of the session ids it is given and
reports, per posted message, how long after the server's post each stream received it.

Usage: websocket_fan_out_clients.py PORT IDS_FILE FIRST COUNT
Prints READY once all streams are open, then per message "ROUND <n> <microseconds>..." with one figure per stream.
The posted text is "<n> <post time in ns since the epoch>"; the clocks are the same machine's."""

import asyncio
import json
import ssl
import sys
import time

import websockets


async def main():
    port, ids_file, first, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with open(ids_file) as ids:
        session_ids = [line.strip() for line in ids][first:first + count]
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    rounds = {}

    def received(round_number, latency_us):
        latencies = rounds.setdefault(round_number, [])
        latencies.append(latency_us)
        if len(latencies) == len(session_ids):
            print("ROUND", round_number, *(f"{value:.0f}" for value in latencies), flush=True)
            del rounds[round_number]

    async def stream(socket):
        async for message in socket:
            now = time.time_ns()
            # Only the new message matters; the room's update that follows it is passed over unparsed.
            if '"TextMessagesCreated"' not in message:
                continue
            text = json.loads(message)["data"]["messages"][0]["text"]
            round_number, posted = text.split()
            received(int(round_number), (now - int(posted)) / 1000)

    sockets = []
    for session_id in session_ids:
        sockets.append(await websockets.connect(
            f"wss://127.0.0.1:{port}/api/v1/events", ssl=context, max_size=None, compression=None,
            extra_headers={"Cookie": f"TesmarUserSessionId={session_id}"}))
    print("READY", flush=True)
    await asyncio.gather(*(stream(socket) for socket in sockets))


asyncio.run(main())
