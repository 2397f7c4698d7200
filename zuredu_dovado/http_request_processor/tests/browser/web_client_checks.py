#!/usr/bin/python3
"""Checks of the browser client in headless Chromium against a server, one per command:

markup      Opens --room and asks for hostile and harmless HTML and Markdown messages: for each it prints
            "POST <roomId> <markup number> <text as a JSON string>", and whoever runs the script posts it into the
            room from another client. When all are shown it checks that nothing of them ran, that only allowed
            elements, attributes and links reached the page, and that the formatting shows.
greetings   Opens every room of the user and checks that each message, such as the greetings of a new server, is
            shown as formatted HTML and not as tags; --link names an address the messages must link to.
read-marks  Expects --room and --other-room with the unread counts --unread and --other-unread; opens --room and
            checks that its count drops to the unread comments, then to nothing once their thread is open, and
            stays so for a message that arrives while the room is shown (asked for with a POST line as above);
            the server's own counts must agree and the other room's stay.
phone       At the size of a phone's screen (390 x 844): checks that no request the page makes before the login
            fails, logs in, opens --room and its comments, and checks that nothing scrolls sideways, the message box
            keeps most of the width and Send and Comment are inside the screen; at a desktop's width, that the file
            picker is not squeezed (its label "No file chosen" shows whole). Saves a screenshot of the room and
            prints "SCREENSHOT <path>" (into --artifacts-dir, or a temporary folder). Then a reload keeps the
            session, and after the logout a visit again asks nothing that fails.
login-paused Expects the browser's address to be locked out by failed logins: logs in with the right password and
            checks that the login form stays and says for how many seconds the account's logins from this address are
            paused.
foreign-login Logs in as the user; then a page of another site (served by the script on a port of its own) posts a
            form to the server's login, typed text/plain and named so that it reads as JSON, with --attacker and
            --attacker-password, and then with a wrong password: the browser's session cookie must stay as it was
            (neither replaced by the attacker's session nor cleared), and the page must still act as the user. Prints
            "ANSWER <label> <the server's answer>" for each form.

Prints "PASS" and exits 0, or prints the failing step on stderr, leaves a screenshot and the page in
--artifacts-dir (when given) and exits 1.
"""

import argparse
import html
import http.server
import json
import os
import re
import sys
import tempfile
import threading
import time

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By

from web_client_scenario import Scenario, StepFailed, add_page_arguments, run_in_browser

TEXT_HTML = 2
TEXT_MARKDOWN = 3

# Anything of these that runs leaves its name in window.tesmarHostile or opens an alert.
HOSTILE_HTML = [
    '<script>window.tesmarHostile = "script"; alert("script")</script><p>after a script</p>',
    '<img src="x" onerror="window.tesmarHostile = \'img onerror\'; alert(1)"> an image that fails',
    '<svg onload="window.tesmarHostile = \'svg onload\'"><circle r="5"/></svg>'
    '<svg><script>window.tesmarHostile = "svg script"</script></svg>'
    '<math><mtext><table><mglyph><style><img src="x" onerror="window.tesmarHostile = \'math\'">'
    '</style></mglyph></table></mtext></math> foreign vocabularies',
    '<a href="javascript:window.tesmarHostile = \'link\'">plain</a> '
    '<a href="JaVaScRiPt:alert(1)">cased</a> '
    '<a href=" &#106;avascript:alert(1)">entity</a> '
    '<a href="java&#x09;script:alert(1)">tab</a> '
    '<a href="&#x01;javascript:alert(1)">control</a> '
    '<a href="javascript&colon;alert(1)">colon</a> '
    '<a href="data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==">data</a> '
    '<a href="vbscript:msgbox(1)">vbscript</a> '
    '<a href="/api/v1/logout">relative</a> '
    '<a href="https://example.com/allowed" onclick="window.tesmarHostile = \'onclick\'">allowed</a> '
    '<a href="MAILTO:someone@example.com">mail</a>',
    '<iframe src="javascript:parent.tesmarHostile = \'iframe\'"></iframe>'
    '<iframe srcdoc="<script>parent.tesmarHostile = \'srcdoc\'</script>"></iframe>'
    '<object data="data:text/html,<script>alert(1)</script>"></object><embed src="javascript:alert(1)">'
    '<details open ontoggle="window.tesmarHostile = \'ontoggle\'">embedded</details>',
    '<div id="login-form" class="error" style="background: url(javascript:alert(1))">styled</div>'
    '<style>body { display: none }</style>'
    '<form action="https://example.com/"><input autofocus onfocus="window.tesmarHostile = \'onfocus\'">'
    '<button>send</button></form>'
    '<noscript><p title="</noscript><img src=x onerror=window.tesmarHostile=\'noscript\'>">x</p></noscript>',
    '<b><i>unclosed <u>deeper <a href="https://example.com/nested">nested link<div><p>inside</b> tail',
]
HOSTILE_MARKDOWN = [
    '[plain](javascript:window.tesmarHostile=1) [cased](JAVASCRIPT:alert(1)) [spaced](  javascript:alert(1)) '
    '[entity](&#106;avascript:alert(1)) [data](data:text/html,<script>alert(1)</script>) '
    '<javascript:alert(1)> ![image](javascript:alert(1))',
    '<script>window.tesmarHostile = "markdown script"</script> '
    '<img src="x" onerror="window.tesmarHostile = \'markdown img\'"> *raw HTML is text*',
]
FORMATTED_HTML = ('<p><b>bold html</b>, <strong>strong html</strong>, <em>em html</em> and <code>code html</code></p>'
                  '<ul><li>first item</li><li>second item</li></ul>'
                  '<a href="https://example.com/html" title="t">html link</a>')
SCRIPT_ONLY_HTML = '<script>window.tesmarHostile = "script only"</script>'
MORE_MARKDOWN = ('Keep snake_case_names as they are, ***both*** and *outer **inner** outer*\n\n'
                 '3. third\n4. fourth\n   - nested under fourth\n\nA `` code with ` inside `` span')
FORMATTED_MARKDOWN = ('**strong md** and *em md* and `code md` and [md link](https://example.com/md) and '
                      '<https://example.com/auto>\nsecond line\n\n## heading md\n\n- one\n- two\n\n1. first\n'
                      '2. second\n\n```\n<script>window.tesmarHostile = "fenced"</script>\n```')

# What each message, by its position in the room, must show: (CSS selector inside the message's text, text of
# one of the matches). An empty selector stands for the text as a whole. A text shows as HTML or Markdown after its
# markup, unless the fourth field says otherwise.
MARKUP_MESSAGES = [
    (TEXT_HTML, HOSTILE_HTML[0], [('p', 'after a script')]),
    # Nothing would be left of it: the text is shown as it is, as text.
    (TEXT_HTML, SCRIPT_ONLY_HTML, [('', SCRIPT_ONLY_HTML)], 'text markup-plain'),
    (TEXT_HTML, HOSTILE_HTML[1], [('', 'an image that fails')]),
    (TEXT_HTML, HOSTILE_HTML[2], [('', 'foreign vocabularies')]),
    (TEXT_HTML, HOSTILE_HTML[3], [('a[href="https://example.com/allowed"]', 'allowed'),
                                  ('a[href="mailto:someone@example.com"]', 'mail')]),
    (TEXT_HTML, HOSTILE_HTML[4], [('', 'embedded')]),
    (TEXT_HTML, HOSTILE_HTML[5], [('div', 'styled')]),
    (TEXT_HTML, HOSTILE_HTML[6], [('b i u a[href="https://example.com/nested"]', 'nested link'),
                                  ('', 'unclosed deeper nested linkinside tail')]),
    (TEXT_MARKDOWN, HOSTILE_MARKDOWN[0], [('', 'plain cased spaced entity data <javascript:alert(1)> !image')]),
    (TEXT_MARKDOWN, HOSTILE_MARKDOWN[1], [('em', 'raw HTML is text')]),
    (TEXT_HTML, FORMATTED_HTML, [('b', 'bold html'), ('strong', 'strong html'), ('em', 'em html'),
                                 ('code', 'code html'), ('ul > li', 'second item'),
                                 ('a[href="https://example.com/html"][title="t"]', 'html link')]),
    (TEXT_MARKDOWN, FORMATTED_MARKDOWN, [('strong', 'strong md'), ('em', 'em md'), ('code', 'code md'),
                                         ('a[href="https://example.com/md"]', 'md link'),
                                         ('a[href="https://example.com/auto"]', 'https://example.com/auto'),
                                         ('p > br', ''),
                                         ('h2', 'heading md'), ('ul > li', 'two'), ('ol > li', 'second'),
                                         ('pre > code', '<script>window.tesmarHostile = "fenced"</script>')]),
    (TEXT_MARKDOWN, MORE_MARKDOWN, [('p', 'Keep snake_case_names as they are, both and outer inner outer'),
                                    ('em > strong', 'both'), ('em > strong', 'inner'),
                                    ('ol[start="3"] > li', 'third'), ('ol > li > ul > li', 'nested under fourth'),
                                    ('code', 'code with ` inside')]),
]

# The page's rules for message texts, written down independently of the page: the elements allowed, the attributes
# each may carry (besides those every link gets) and the link schemes.
ALLOWED_ELEMENTS = {
    'a', 'abbr', 'b', 'blockquote', 'br', 'caption', 'cite', 'code', 'dd', 'del', 'div', 'dl', 'dt', 'em', 'h1',
    'h2', 'h3', 'h4', 'h5', 'h6', 'hr', 'i', 'ins', 'kbd', 'li', 'mark', 'ol', 'p', 'pre', 'q', 's', 'samp',
    'small', 'span', 'strike', 'strong', 'sub', 'sup', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'tr', 'u',
    'ul', 'var',
}
ALLOWED_ATTRIBUTES = {'a': {'href', 'rel', 'target', 'title'}, 'abbr': {'title'}, 'code': {'class'},
                      'li': {'value'}, 'ol': {'start'}, 'td': {'colspan', 'rowspan'}, 'th': {'colspan', 'rowspan'}}

# Every element and attribute inside the shown message texts that breaks the rules, as text.
RULE_BREAKS_JS = '''
const [elements, attributes] = arguments;
const breaks = [];
for (const text of document.querySelectorAll('#message-list > .message > .text')) {
  for (const node of text.querySelectorAll('*')) {
    const name = node.localName;
    if (node.namespaceURI !== 'http://www.w3.org/1999/xhtml' || !elements.includes(name)) {
      breaks.push(`element ${node.namespaceURI} ${name}`);
      continue;
    }
    for (const attribute of node.attributes) {
      if (!(attributes[name] || []).includes(attribute.name)) breaks.push(`${name} ${attribute.name}="${attribute.value}"`);
    }
    if (name === 'a') {
      let scheme = '';
      try { scheme = new URL(node.getAttribute('href')).protocol; } catch (error) { scheme = 'none'; }
      if (!['http:', 'https:', 'mailto:'].includes(scheme)) breaks.push(`link to ${node.getAttribute('href')}`);
      if (node.getAttribute('rel') !== 'noopener noreferrer' || node.getAttribute('target') !== '_blank') {
        breaks.push(`link without rel and target: ${node.outerHTML}`);
      }
    }
  }
}
return breaks;
'''

# For each check [message index, selector, text]: whether a match shows the text.
MISSING_FORMATS_JS = '''
const texts = document.querySelectorAll('#message-list > .message > .text');
return arguments[0].filter(([index, selector, expected]) => {
  const text = texts[index];
  if (!text) return true;
  const matches = selector ? [...text.querySelectorAll(selector)] : [text];
  return !matches.some((node) => node.textContent.trim() === expected);
});
'''

# A phone's screen in CSS pixels, as the phone check shows the page.
PHONE_SCREEN = (390, 844)


class Checks(Scenario):
    def post_request(self, room_id, markup, text):
        print(f'POST {room_id} {markup} {json.dumps(text)}', flush=True)

    def shown_texts(self, link=''):
        """The message texts of the open room, read in one go (the list is drawn anew on every change): the class,
        the text as shown, the HTML, the number of list items, of links to `link` that keep the page apart and of
        links of any kind."""
        return self.driver.execute_script('''
            return [...document.querySelectorAll('#message-list > .message > .text')].map((text) => ({
              className: text.className, shown: text.innerText, html: text.innerHTML,
              listItems: text.querySelectorAll('ul > li').length,
              links: [...text.querySelectorAll('a')].filter((a) => a.href === arguments[0]
                                                              && a.rel === 'noopener noreferrer').length,
              anyLinks: text.querySelectorAll('a').length,
            }));''', link) or []

    def expect_nothing_ran(self):
        # The same kind of handler, put into the page as markup the careless way, does run in this browser; once
        # it has, a hostile one given the same chance would have run too.
        self.driver.execute_script(
            'document.body.insertAdjacentHTML("beforeend", '
            '\'<img hidden src="x" onerror="window.tesmarControl = true">\');')
        self.wait(lambda d: d.execute_script('return window.tesmarControl === true'), 'the control handler')
        try:
            alert = self.driver.switch_to.alert
            raise StepFailed(f'an alert opened: {alert.text!r}')
        except NoAlertPresentException:
            pass
        ran = self.driver.execute_script('return window.tesmarHostile')
        if ran is not None:
            raise StepFailed(f'hostile markup ran: {ran!r}')

    def start(self, without_page_policy=False):
        """Opens the page and logs in. The page's Content-Security-Policy refuses every inline script and handler on
        its own; checks of the client's own sanitising open it without_page_policy, so that a hostile handler that
        reached the page would run there, as the control handler shows."""
        if without_page_policy:
            self.driver.execute_cdp_cmd('Page.setBypassCSP', {'enabled': True})
        self.driver.get(self.args.url)
        self.visible('#login-form')
        self.log_in(self.args.user, self.args.password)

    def markup(self):
        args = self.args
        self.step('log in and open the room')
        self.start(without_page_policy=True)
        room_id = self.open_room(args.room)

        self.step('hostile and harmless messages arrive')
        for markup, text, *_ in MARKUP_MESSAGES:
            self.post_request(room_id, markup, text)
        self.wait(lambda d: len(self.shown_texts()) == len(MARKUP_MESSAGES), f'{len(MARKUP_MESSAGES)} messages')

        self.step('nothing of them ran')
        self.expect_nothing_ran()

        self.step('only allowed elements, attributes and links')
        breaks = self.driver.execute_script(RULE_BREAKS_JS, sorted(ALLOWED_ELEMENTS),
                                            {k: sorted(v) for k, v in ALLOWED_ATTRIBUTES.items()})
        if breaks:
            raise StepFailed('rules broken:\n  ' + '\n  '.join(breaks))
        classes = [text['className'] for text in self.shown_texts()]
        expected = [shown_as[0] if shown_as else 'text markup-html' if markup == TEXT_HTML else 'text markup-markdown'
                    for markup, _, _, *shown_as in MARKUP_MESSAGES]
        if classes != expected:
            raise StepFailed(f'message texts shown as {classes}, expected {expected}')

        self.step('the formatting shows')
        checks = [[index, selector, text] for index, (_, _, expect, *_) in enumerate(MARKUP_MESSAGES)
                  for selector, text in expect]
        missing = self.driver.execute_script(MISSING_FORMATS_JS, checks)
        if missing:
            texts = [text['html'] for text in self.shown_texts()]
            raise StepFailed('missing: ' + '; '.join(f'{selector or "text"} "{text}" in message {index}: '
                                                     f'{texts[index] if index < len(texts) else "none"}'
                                                     for index, selector, text in missing))

    def greetings(self):
        args = self.args
        self.step('log in')
        self.start(without_page_policy=True)
        names = [room.find_element(By.CSS_SELECTOR, '.name').text
                 for room in self.driver.find_elements(By.CSS_SELECTOR, '#room-list li')]
        if len(names) != args.rooms:
            raise StepFailed(f'rooms {names}, expected {args.rooms}')
        for name in names:
            self.step(f'the messages of "{name}"')
            self.open_room(name)
            self.wait(lambda d: self.shown_texts(), 'a message')
            for text in self.shown_texts():
                if text['className'] != 'text markup-html' or re.search(r'</?[a-z]', text['shown']):
                    raise StepFailed(f'shown as tags: {text["shown"]!r}')
                if text['listItems'] == 0:
                    raise StepFailed(f'no list in {text["html"]}')
                # The first messages link nowhere: there is no page of the makers a new server could point at.
                if text['anyLinks'] != 0:
                    raise StepFailed(f'a link in {text["html"]}')
        self.expect_nothing_ran()

    def badge(self, name):
        """The unread count the room list shows for the room, 0 without a badge."""
        badges = self.room_item(name).find_elements(By.CSS_SELECTOR, '.unread')
        return int(badges[0].text) if badges else 0

    def server_counts(self):
        """The unread count of each room as the server gives it to the page, by display name."""
        status, body = self.fetch_in_page('/api/v1/rooms')
        if status != 200:
            raise StepFailed(f'the rooms answered {status}: {body[:200]!r}')
        return {room['displayName']: room['unreadMessageCount'] for room in json.loads(body)['rooms']}

    def wait_for_counts(self, counts, what):
        """Waits until the page's badges and the server show these unread counts."""
        def agree(_):
            shown = {name: self.badge(name) for name in counts}
            served = self.server_counts()
            return shown == counts and {name: served.get(name) for name in counts} == counts
        self.wait(agree, what)

    def read_marks(self):
        args = self.args
        self.step('log in')
        self.start()
        self.wait_for_counts({args.room: args.unread, args.other_room: args.other_unread}, 'the unread counts')

        self.step('open the room: its messages are read, the comment is not')
        room_id = self.open_room(args.room)
        self.wait_for_counts({args.room: args.comments, args.other_room: args.other_unread},
                             'the count of the unread comments only')

        self.step('open the comments: nothing is unread')
        def open_comments(driver):
            buttons = [button for button in driver.find_elements(By.CSS_SELECTOR, '#message-list button.comments')
                       if button.text.startswith('Comments (')]
            if buttons:
                buttons[0].click()
            return bool(buttons)
        self.wait(open_comments, 'a message with comments')
        self.visible('#thread-pane')
        self.wait_for_counts({args.room: 0, args.other_room: args.other_unread}, 'no unread message')

        self.step('a message arriving in the open room is read')
        text = f'arrives while the room is shown {time.monotonic_ns()}'
        self.post_request(room_id, 1, text)
        self.wait(lambda d: text in [t['shown'] for t in self.shown_texts()], 'the new message')
        self.wait_for_counts({args.room: 0, args.other_room: args.other_unread}, 'still no unread message')

    def failed_requests(self):
        """The page's requests that failed so far: the resources and calls the page made (with their HTTP status)
        and what the browser's console reports as failed to load, the favicon among them."""
        failed = self.driver.execute_script(
            'return performance.getEntriesByType("resource").concat(performance.getEntriesByType("navigation"))'
            '  .filter((entry) => entry.responseStatus >= 400)'
            '  .map((entry) => `${entry.responseStatus} ${entry.name}`);')
        failed += [entry.get('message', '') for entry in self.driver.get_log('browser')
                   if 'Failed to load resource' in entry.get('message', '')
                   or 'Content Security Policy' in entry.get('message', '')]
        return failed

    def layout_faults(self, floor_share):
        """What on the phone's screen cannot be used: sideways scrolling, a message box narrower than floor_share
        of the screen, and controls of the open forms that reach out of the screen. A phone's browser widens the
        page to what it holds and zooms out, so the screen's size is the measure, not the page's."""
        return self.driver.execute_script('''
            const faults = [];
            const [width, height] = arguments[1];
            const page = document.scrollingElement || document.documentElement;
            if (page.scrollWidth > width) faults.push(`the page is ${page.scrollWidth} px wide in ${width} px`);
            for (const id of ['post-text', 'post-files', 'post-button', 'comment-text', 'comment-button',
                              'logout-button', 'room-list']) {
              const element = document.getElementById(id);
              if (!element || element.offsetParent === null) continue;
              const rect = element.getBoundingClientRect();
              if (rect.left < 0 || rect.top < 0 || rect.right > width + 0.5 || rect.bottom > height + 0.5) {
                faults.push(`#${id} at ${Math.round(rect.left)},${Math.round(rect.top)} to `
                            + `${Math.round(rect.right)},${Math.round(rect.bottom)} is not inside ${width}x${height}`);
              }
            }
            const box = document.getElementById('post-text').getBoundingClientRect();
            if (box.width < arguments[0] * width) {
              faults.push(`the message box is ${Math.round(box.width)} px wide, below ${arguments[0] * 100}% of ${width}`);
            }
            return faults;''', floor_share, PHONE_SCREEN)

    def file_label_faults(self):
        """The file picker's label ("No file chosen") shown whole: the browser draws it out of the page's reach,
        so the picker must not be narrower than a copy of it that nothing constrains (the browser's own width for
        it, which holds the label). At a phone's width the picker shares its row with Send and is narrower than
        that while its label still fits; there the screenshot shows it."""
        return self.driver.execute_script('''
            const input = document.getElementById('post-files');
            if (!input || input.offsetParent === null) return [];
            const probe = input.cloneNode();
            probe.removeAttribute('id');
            probe.style.cssText = 'position: absolute; visibility: hidden; width: auto; min-width: 0; max-width: none';
            input.parentNode.appendChild(probe);
            const natural = probe.getBoundingClientRect().width;
            probe.remove();
            const shown = input.getBoundingClientRect().width;
            return shown + 0.5 < natural
              ? [`the file picker is ${Math.round(shown)} px wide, its label needs ${Math.round(natural)} px`] : [];''')

    def phone(self):
        args = self.args
        self.step('open the login page at a phone\'s size')
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                    {'width': PHONE_SCREEN[0], 'height': PHONE_SCREEN[1], 'deviceScaleFactor': 1,
                                     'mobile': True})
        self.driver.get(args.url)
        self.visible('#login-form')
        self.wait(lambda d: d.execute_script('return document.readyState') == 'complete', 'the page loaded')

        self.step('no request before the login fails')
        failed = self.failed_requests()
        if failed:
            raise StepFailed('before the login: ' + ' | '.join(failed))
        faults = [fault for fault in self.layout_faults(0) if 'page is' in fault]
        if faults:
            raise StepFailed('the login page: ' + '; '.join(faults))

        self.step('the name field takes a name as typed')
        # Names are exact: a phone's keyboard must not capitalise or correct them.
        field = self.find('#login-user')
        wanted = {'autocapitalize': 'none', 'autocorrect': 'off', 'spellcheck': 'false'}
        wrong = ['%s=%r' % (name, field.get_dom_attribute(name)) for name, value in wanted.items()
                 if field.get_dom_attribute(name) != value]
        if wrong:
            raise StepFailed('the name field has ' + ', '.join(wrong))

        self.step('log in and open the room')
        self.log_in(args.user, args.password)
        self.open_room(args.room)
        self.wait(lambda d: self.shown_texts(), 'a message')

        self.step('the room fits the screen')
        # The message box keeps most of the width: a box of a few letters is what this check is for.
        faults = self.layout_faults(0.6)
        folder = args.artifacts_dir or tempfile.mkdtemp(prefix='tesmar-phone-')
        os.makedirs(folder, exist_ok=True)
        screenshot = os.path.join(folder, 'web_client_phone_room.png')
        self.driver.save_screenshot(screenshot)
        print(f'SCREENSHOT {screenshot}', flush=True)
        if faults:
            raise StepFailed('; '.join(faults))

        self.step("at a desktop's width the file picker's label shows whole")
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                    {'width': 1280, 'height': 900, 'deviceScaleFactor': 1, 'mobile': False})
        faults = self.file_label_faults()
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                    {'width': PHONE_SCREEN[0], 'height': PHONE_SCREEN[1], 'deviceScaleFactor': 1,
                                     'mobile': True})
        if faults:
            raise StepFailed('at 1280 px: ' + '; '.join(faults))

        self.step('the comments fit the screen')
        self.wait(lambda d: d.find_element(By.CSS_SELECTOR, '#message-list button.comments').click() or True,
                  'the comment button')
        self.visible('#thread-pane')
        faults = self.layout_faults(0.6)
        if faults:
            raise StepFailed('; '.join(faults))

        self.step('a reload keeps the session')
        self.driver.refresh()
        self.visible('#main-view')
        self.wait(lambda d: d.find_elements(By.CSS_SELECTOR, '#room-list li'), 'the room list')

        self.step('after the logout a visit asks nothing that fails')
        self.find('#logout-button').click()
        self.visible('#login-form')
        self.driver.refresh()
        self.visible('#login-form')
        self.wait(lambda d: d.execute_script('return document.readyState') == 'complete', 'the page loaded')
        failed = self.failed_requests()
        if failed:
            raise StepFailed('after the logout: ' + ' | '.join(failed))

    def login_paused(self):
        args = self.args
        self.step('the right password while the address is locked out')
        self.driver.get(args.url)
        self.visible('#login-form')
        self.find('#login-user').send_keys(args.user)
        self.find('#login-password').send_keys(args.password)
        self.find('#login-button').click()
        shown = self.wait(lambda d: self.find('#login-error').text.strip(), 'a login error')
        if not re.fullmatch(r"Too many failed logins: this account's logins from this address are paused for "
                            r'\d+ seconds?\.', shown):
            raise StepFailed(f'the login form says {shown!r}')
        if self.find('#main-view').is_displayed():
            raise StepFailed('the main view opened during the lock-out')

    def session_cookie(self):
        """The browser's session cookie for the server, as the browser keeps it (its value, or None)."""
        cookies = self.driver.execute_cdp_cmd('Network.getAllCookies', {}).get('cookies', [])
        values = [cookie['value'] for cookie in cookies if cookie.get('name') == 'TesmarUserSessionId']
        return values[0] if values else None

    def own_user_id(self):
        status, body = self.fetch_in_page('/api/v1/status')
        return json.loads(body).get('userId') if status == 200 else None

    def foreign_login(self):
        args = self.args
        self.step('log in as the user')
        self.start()
        cookie = self.session_cookie()
        user_id = self.own_user_id()
        if not cookie or user_id is None:
            raise StepFailed(f'no session after the login: cookie {cookie!r}, user {user_id!r}')

        forms = {}

        class ForeignSite(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = forms.get(self.path.lstrip('/'), '').encode()
                self.send_response(200 if body else 404)
                self.send_header('Content-Type', 'text/html; charset=utf-8')
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *_):
                pass

        site = http.server.ThreadingHTTPServer(('127.0.0.1', 0), ForeignSite)
        threading.Thread(target=site.serve_forever, daemon=True).start()
        login_url = args.url.rstrip('/') + '/api/v1/login'
        try:
            for label, password in (('right', args.attacker_password), ('wrong', args.attacker_password + 'x')):
                self.step(f'a page of another site posts a login form with the {label} password of {args.attacker}')
                # A text/plain form sends "name=value": the name opens the JSON, the value closes it.
                name = ('{"userName":' + json.dumps(args.attacker) + ',"password":' + json.dumps(password)
                        + ',"z":"')
                forms[label] = (f'<!doctype html><form id="f" method="post" enctype="text/plain" '
                                f'action="{html.escape(login_url)}"><input type="hidden" name="{html.escape(name)}" '
                                f'value="&quot;}}"></form><script>document.getElementById("f").submit()</script>')
                self.driver.get(f'http://127.0.0.1:{site.server_address[1]}/{label}')
                self.wait(lambda d: d.current_url.startswith(login_url)
                          and d.execute_script('return document.readyState') == 'complete', 'the login\'s answer')
                answer = self.driver.execute_script('return document.body ? document.body.innerText : ""')
                print(f'ANSWER {label} {" ".join(answer.split())}', flush=True)
                after = self.session_cookie()
                if after != cookie:
                    raise StepFailed(f'the session cookie was {"cleared" if not after else "replaced"}')
        finally:
            site.shutdown()
            site.server_close()

        self.step('the page still acts as the user')
        self.driver.get(args.url)
        self.visible('#main-view')
        if self.own_user_id() != user_id:
            raise StepFailed(f'the page acts as user {self.own_user_id()!r}, not {user_id!r}')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('command', choices=['markup', 'greetings', 'read-marks', 'phone', 'login-paused',
                                            'foreign-login'])
    add_page_arguments(parser)
    parser.add_argument('--room', help='display name of the room to work in')
    parser.add_argument('--other-room', help='read-marks: a room that stays closed')
    parser.add_argument('--unread', type=int, default=0, help='read-marks: unread messages of --room at the start')
    parser.add_argument('--comments', type=int, default=0, help='read-marks: how many of them are comments')
    parser.add_argument('--other-unread', type=int, default=0, help='read-marks: unread messages of --other-room')
    parser.add_argument('--rooms', type=int, default=0, help='greetings: how many rooms the user has')
    parser.add_argument('--attacker', help='foreign-login: the account a page of another site logs the browser into')
    parser.add_argument('--attacker-password', help='foreign-login: its password')
    args = parser.parse_args()
    steps = {'markup': Checks.markup, 'greetings': Checks.greetings, 'read-marks': Checks.read_marks,
             'phone': Checks.phone, 'login-paused': Checks.login_paused,
             'foreign-login': Checks.foreign_login}[args.command]
    return run_in_browser(Checks, args, steps)


if __name__ == '__main__':
    sys.exit(main())
