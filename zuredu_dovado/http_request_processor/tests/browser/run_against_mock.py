#!/usr/bin/python3
"""Runs the browser scenario against the stand-in web API of mock_web_api.py: the mock plays the server and,
once the page is ready, a second client that posts into the open room. Exits with the scenario's exit code."""

import os
import subprocess
import sys
import uuid

from browser_driver import time_factor

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT_DIR = os.path.join(HERE, '..', '..', 'web_client')
PYTHON = '/usr/bin/python3'


def main():
    artifacts = sys.argv[1] if len(sys.argv) > 1 else None
    mock = subprocess.Popen([PYTHON, os.path.join(HERE, 'mock_web_api.py'), '--root', CLIENT_DIR],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        line = mock.stdout.readline().split()
        if len(line) != 2 or line[0] != 'LISTENING':
            print(f'the mock did not start: {line}', file=sys.stderr)
            return 1
        text = f'posted by another client {uuid.uuid4().hex[:8]}'
        command = [PYTHON, os.path.join(HERE, 'web_client_scenario.py'), '--url', f'https://127.0.0.1:{line[1]}/',
                   '--user', 'admin', '--password', 'secret', '--room', 'Welcome', '--expect-text', text]
        if artifacts:
            command += ['--artifacts-dir', artifacts]
        scenario = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        for output in scenario.stdout:
            print(output, end='', flush=True)
            words = output.split()
            if words[:1] == ['READY']:
                mock.stdin.write(f'post {words[1]} {text}\n')
                mock.stdin.flush()
        return scenario.wait()
    finally:
        mock.stdin.close()
        try:
            mock.wait(timeout=10 * time_factor())
        except subprocess.TimeoutExpired:
            mock.kill()
            mock.wait()


if __name__ == '__main__':
    sys.exit(main())
