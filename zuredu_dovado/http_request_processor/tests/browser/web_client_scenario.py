#!/usr/bin/python3
"""A person using the browser client, played by headless Chromium.

Opens the client at --url, refuses a wrong password, logs in, opens a room and waits until the page follows the
server's events. Then it prints "READY <roomId>" on stdout: whoever runs the script now posts a message with the
text given by --expect-text into that room from another client, and the script waits for it to appear on the page.
After that it posts a message, a comment and a file of its own, sees each arrive through the event stream,
downloads the file, pages back when the room has older messages, and logs out. It prints "PASS" and exits 0, or
prints the failing step on stderr, leaves a screenshot and the page in --artifacts-dir (when given) and exits 1.
"""

import argparse
import os
import sys
import tempfile
import time
import uuid

from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_driver import Browser, time_factor  # noqa: E402


class StepFailed(Exception):
    pass


class Scenario:
    def __init__(self, browser, args):
        self.driver = browser.driver
        self.args = args
        self.step_name = 'start'

    def step(self, name):
        self.step_name = name
        print(f'step: {name}', file=sys.stderr, flush=True)

    def wait(self, condition, what, timeout=None):
        try:
            # The page draws a list anew on every change, so an element found a moment ago may be gone.
            return WebDriverWait(self.driver, timeout or self.args.timeout, poll_frequency=0.1,
                                 ignored_exceptions=[StaleElementReferenceException]).until(condition)
        except TimeoutException:
            raise StepFailed(f'{self.step_name}: timed out waiting for {what}') from None

    def find(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def visible(self, css):
        return self.wait(EC.visibility_of_element_located((By.CSS_SELECTOR, css)), css)

    def message_texts(self, list_css):
        return [item.text for item in self.driver.find_elements(By.CSS_SELECTOR, f'{list_css} > .message > .text')]

    def wait_for_text(self, list_css, text, timeout=None):
        self.wait(lambda d: text in self.message_texts(list_css), f'"{text}" in {list_css}', timeout)

    def fetch_in_page(self, path):
        """Status and body text of a GET made by the page itself, with its cookie."""
        return self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'fetch(arguments[0], {credentials: "same-origin"})'
            '  .then(async (r) => done([r.status, await r.text()]))'
            '  .catch((e) => done([0, String(e)]));', path)

    def log_in(self, user, password):
        self.find('#login-user').clear()
        self.find('#login-user').send_keys(user)
        self.find('#login-password').send_keys(password)
        self.find('#login-button').click()
        self.visible('#main-view')
        self.wait(lambda d: d.find_elements(By.CSS_SELECTOR, '#room-list li'), 'the room list')

    def room_item(self, name):
        """The room list's entry of the room with that display name; inside a wait, its absence means "not yet"."""
        for room in self.driver.find_elements(By.CSS_SELECTOR, '#room-list li'):
            if room.find_element(By.CSS_SELECTOR, '.name').text == name:
                return room
        raise StaleElementReferenceException(f'no room named "{name}" yet')

    def open_room(self, name=None):
        """Opens the room with that display name (the first listed without one) and waits until the page follows
        the server; gives the room id."""
        def click(driver):
            # The list is drawn anew whenever a room changes, its unread count among them.
            room = self.room_item(name) if name else driver.find_elements(By.CSS_SELECTOR, '#room-list li')[0]
            room_id = room.get_attribute('data-room-id')
            room.click()
            return room_id
        room_id = self.wait(click, f'the room "{name}"' if name else 'the first room')
        self.visible('#post-form')
        self.wait(lambda d: d.find_element(By.TAG_NAME, 'body').get_attribute('data-live') == 'true',
                  'the event stream')
        return room_id

    def submit(self, text_css, text, button_css):
        box = self.find(text_css)
        box.clear()
        box.send_keys(text)
        self.find(button_css).click()

    def run(self):
        args = self.args
        self.step('open the client')
        self.driver.get(args.url)
        self.visible('#login-form')

        self.step('wrong password is refused')
        self.find('#login-user').send_keys(args.user)
        self.find('#login-password').send_keys(args.password + '-wrong')
        self.find('#login-button').click()
        self.wait(lambda d: self.find('#login-error').text.strip() != '', 'a login error')
        if self.find('#main-view').is_displayed():
            raise StepFailed('the main view opened after a wrong password')

        self.step('log in')
        self.log_in(args.user, args.password)

        self.step('open a room')
        room_id = self.open_room(args.room)

        if args.expect_text:
            self.step('a message posted elsewhere appears')
            print(f'READY {room_id}', flush=True)
            self.wait_for_text('#message-list', args.expect_text)

        self.step('post a message')
        own_text = f'typed in the browser {uuid.uuid4().hex[:8]}'
        self.submit('#post-text', own_text, '#post-button')
        self.wait_for_text('#message-list', own_text)

        self.step('the author shows the login name beside a differing display name')
        def author(_):
            label = self.own_message(own_text).find_element(By.CSS_SELECTOR, '.author')
            shown = label.find_element(By.CSS_SELECTOR, '.display-name').text
            logins = [login.text for login in label.find_elements(By.CSS_SELECTOR, '.login-name')]
            # A number stands for a name until the user list has come.
            return None if shown.startswith('User ') else (shown, logins)
        shown, logins = self.wait(author, 'the author of the message')
        expected = [] if shown == args.user else [f'@{args.user}']
        if logins != expected:
            raise StepFailed(f'author "{shown}" shown with {logins}, expected {expected}')

        self.step('comment on it')
        self.wait(lambda d: self.own_message(own_text).find_element(By.CSS_SELECTOR, 'button.comments').click()
                  or True, 'the comment button')
        self.visible('#thread-pane')
        comment = f'a comment {uuid.uuid4().hex[:8]}'
        self.submit('#comment-text', comment, '#comment-button')
        self.wait_for_text('#comment-list', comment)
        self.wait(lambda d: self.own_message(own_text).find_element(By.CSS_SELECTOR, 'button.comments').text
                  == 'Comments (1)', 'the comment count of the message')
        self.find('#thread-close').click()

        self.step('attach a file')
        content = f'file content {uuid.uuid4().hex}\n'
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'notes "v1".txt')
            with open(path, 'w', encoding='utf-8') as file:
                file.write(content)
            file_text = f'with a file {uuid.uuid4().hex[:8]}'
            self.find('#post-files').send_keys(path)
            self.submit('#post-text', file_text, '#post-button')
            self.wait_for_text('#message-list', file_text)
        href = self.wait(lambda d: [a.get_attribute('href') for a in
                                    self.own_message(file_text).find_elements(By.CSS_SELECTOR, '.attachments a')],
                         'the attachment link')[0]

        self.step('download the file')
        status, body = self.fetch_in_page(href)
        if status != 200 or body != content:
            raise StepFailed(f'download of {href} answered {status}: {body[:200]!r}')

        older = self.find('#load-older')
        if older.is_displayed():
            self.step('page back')
            before = len(self.message_texts('#message-list'))
            older.click()
            self.wait(lambda d: len(self.message_texts('#message-list')) > before, 'older messages')

        self.step('log out')
        self.find('#logout-button').click()
        self.visible('#login-form')
        status, _ = self.fetch_in_page('/api/v1/status')
        if status != 401:
            raise StepFailed(f'the status after logout answered {status}')

    def own_message(self, text):
        """The message item with that text; inside a wait, its absence just means "not yet"."""
        for item in self.driver.find_elements(By.CSS_SELECTOR, '#message-list > .message'):
            if item.find_element(By.CSS_SELECTOR, '.text').text == text:
                return item
        raise StaleElementReferenceException(f'no message "{text}" yet')

    def expect_no_policy_violation(self):
        """The page did all it did within its Content-Security-Policy: the browser reports each thing it refused
        on the console."""
        refused = [entry.get('message', '') for entry in self.driver.get_log('browser')
                   if 'Content Security Policy' in entry.get('message', '')]
        if refused:
            raise StepFailed('refused by the page\'s policy: ' + ' | '.join(refused))

    def save_artifacts(self):
        folder = self.args.artifacts_dir
        if not folder:
            return
        os.makedirs(folder, exist_ok=True)
        self.driver.save_screenshot(os.path.join(folder, 'web_client_failure.png'))
        with open(os.path.join(folder, 'web_client_failure.html'), 'w', encoding='utf-8') as file:
            file.write(self.driver.page_source)
        with open(os.path.join(folder, 'web_client_console.txt'), 'w', encoding='utf-8') as file:
            try:
                for entry in self.driver.get_log('browser'):
                    file.write(f"{entry.get('level')} {entry.get('message')}\n")
            except Exception as error:  # the log is a help, not a must
                file.write(f'no browser log: {error}\n')


def add_page_arguments(parser):
    """The arguments every browser script takes: the page, the login, where failures go and the waits' ceiling."""
    parser.add_argument('--url', required=True, help='the client page, such as https://127.0.0.1:7777/')
    parser.add_argument('--user', required=True)
    parser.add_argument('--password', required=True)
    parser.add_argument('--artifacts-dir', help='where a failure leaves its screenshot and page')
    parser.add_argument('--timeout', type=float, default=20.0,
                        help='seconds for each wait, stretched by TESMAR_TEST_TIME_FACTOR')


def run_in_browser(scenario_class, args, steps):
    """Runs steps(scenario) with a scenario of the class in a new browser. Prints "PASS" and gives 0, or prints the
    failing step, leaves the artifacts and gives 1."""
    args.timeout *= time_factor()
    started = time.monotonic()
    with Browser() as browser:
        scenario = scenario_class(browser, args)
        try:
            steps(scenario)
            scenario.step('no content security policy violation')
            scenario.expect_no_policy_violation()
        except Exception as error:  # every failure, a step's or Selenium's, ends the run the same way
            print(f'FAIL at "{scenario.step_name}": {error}', file=sys.stderr, flush=True)
            scenario.save_artifacts()
            return 1
    print(f'PASS in {time.monotonic() - started:.1f} s', flush=True)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    add_page_arguments(parser)
    parser.add_argument('--room', help='display name of the room to open (default: the first listed)')
    parser.add_argument('--expect-text', help='text of a message that another client posts after READY')
    return run_in_browser(Scenario, parser.parse_args(), Scenario.run)


if __name__ == '__main__':
    sys.exit(main())
