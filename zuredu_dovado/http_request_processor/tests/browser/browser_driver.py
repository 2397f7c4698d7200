"""Starts Debian's headless Chromium through chromedriver for the browser client's tests.

Every browser gets a new empty profile in a temporary folder, removed again by stop(). The server's certificate is
self-signed, so the browser accepts any certificate; it talks to nothing but the address it is given.
"""

import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'

FLAGS = [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-dev-shm-usage',
    '--window-size=1280,900',
]


def time_factor():
    """The factor by which the test script stretches every wait's ceiling (TESMAR_TEST_TIME_FACTOR, at least 1)."""
    try:
        return max(1, int(os.environ.get('TESMAR_TEST_TIME_FACTOR', '1')))
    except ValueError:
        return 1


class Browser:
    def __init__(self, download_dir=None):
        self.profile = tempfile.mkdtemp(prefix='tesmar-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in FLAGS:
            options.add_argument(flag)
        options.add_argument('--user-data-dir=' + self.profile)
        options.set_capability('acceptInsecureCerts', True)
        # Console errors, among them what the page's Content-Security-Policy refused, are read back by the tests.
        options.set_capability('goog:loggingPrefs', {'browser': 'SEVERE'})
        if download_dir:
            options.add_experimental_option('prefs', {
                'download.default_directory': download_dir,
                'download.prompt_for_download': False,
            })
        try:
            self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise

    def stop(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False
