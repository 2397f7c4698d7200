// Message texts by their markup: HTML and Markdown become formatted text, everything else stays plain text.
//
// Message texts are written by other users, so no text is ever given to the page as markup. HTML is parsed into an
// inert document (no scripts run, nothing loads, no handler fires there) and only allowed elements and attributes
// are copied from it into new nodes of the page; Markdown is turned into such nodes directly. Links lead only to
// http:, https: and mailto: addresses, open in a new tab and tell the target nothing about the page.
'use strict';

const TesmarMarkup = (() => {
  const LINK_SCHEMES = new Set(['http:', 'https:', 'mailto:']);
  const LINK_REL = 'noopener noreferrer';
  // Deeper nesting is shown as its plain text: no message needs it, and it would cost the page its stack.
  const MAX_DEPTH = 64;

  // The address a link may lead to, or null. The browser's own URL parser reads it, so the scheme checked is the
  // one a click would use: surrounding spaces and control characters, tabs and line breaks inside
  // ("java\tscript:") and upper case are all settled before the scheme is looked at, and entities were decoded
  // by the HTML parser already. Relative addresses have no scheme and are refused.
  function safeHref(raw) {
    if (typeof raw !== 'string') return null;
    let url;
    try {
      url = new URL(raw.trim());
    } catch (error) {
      return null;
    }
    return LINK_SCHEMES.has(url.protocol) ? url.href : null;
  }

  function link(href, title, children) {
    const node = document.createElement('a');
    node.href = href;
    node.rel = LINK_REL;
    node.target = '_blank';
    if (title) node.title = title;
    for (const child of children) node.append(child);
    return node;
  }

  // ---- HTML ----

  // Elements copied with the attributes listed for them (values of the numeric ones must be small numbers).
  const HTML_ELEMENTS = new Map(Object.entries({
    a: ['href', 'title'], abbr: ['title'], b: [], blockquote: [], br: [], caption: [], cite: [], code: [], dd: [],
    del: [], div: [], dl: [], dt: [], em: [], h1: [], h2: [], h3: [], h4: [], h5: [], h6: [], hr: [], i: [],
    ins: [], kbd: [], li: ['value'], mark: [], ol: ['start'], p: [], pre: [], q: [], s: [], samp: [], small: [],
    span: [], strike: [], strong: [], sub: [], sup: [], table: [], tbody: [], td: ['colspan', 'rowspan'],
    tfoot: [], th: ['colspan', 'rowspan'], thead: [], tr: [], u: [], ul: [], var: [],
  }));
  const NUMERIC_ATTRIBUTES = new Set(['value', 'start', 'colspan', 'rowspan']);
  // Elements dropped with everything inside them: what runs, loads, embeds or asks for input, and the foreign
  // vocabularies whose parsing differs. Any other element that is not allowed is dropped but its content kept.
  const HTML_DROPPED = new Set([
    'applet', 'area', 'audio', 'base', 'button', 'canvas', 'datalist', 'dialog', 'embed', 'fieldset', 'form',
    'frame', 'frameset', 'head', 'iframe', 'img', 'input', 'link', 'map', 'math', 'meta', 'meter', 'noembed',
    'noframes', 'noscript', 'object', 'optgroup', 'option', 'output', 'param', 'picture', 'plaintext', 'portal',
    'progress', 'script', 'select', 'slot', 'source', 'style', 'svg', 'template', 'textarea', 'title', 'track',
    'video', 'xmp',
  ]);

  function copyHtmlChildren(from, to, depth) {
    for (const child of from.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) {
        to.append(child.data);
      } else if (child.nodeType === Node.ELEMENT_NODE) {
        copyHtmlElement(child, to, depth);
      }
      // Comments, processing instructions and the like are left out.
    }
  }

  function copyHtmlElement(source, to, depth) {
    // Elements of the SVG or MathML namespaces have lower-case local names too; only HTML ones qualify.
    const isHtml = source.namespaceURI === 'http://www.w3.org/1999/xhtml';
    const name = source.localName;
    if (!isHtml || HTML_DROPPED.has(name)) return;
    if (depth >= MAX_DEPTH) {
      to.append(source.textContent);
      return;
    }
    const allowed = HTML_ELEMENTS.get(name);
    if (!allowed) {
      copyHtmlChildren(source, to, depth + 1);
      return;
    }
    if (name === 'a') {
      const href = safeHref(source.getAttribute('href'));
      const holder = document.createDocumentFragment();
      copyHtmlChildren(source, holder, depth + 1);
      // A link to anywhere else keeps its text, without the link.
      to.append(href ? link(href, source.getAttribute('title'), [holder]) : holder);
      return;
    }
    const copy = document.createElement(name);
    for (const attribute of allowed) {
      const value = source.getAttribute(attribute);
      if (value === null) continue;
      if (NUMERIC_ATTRIBUTES.has(attribute) && !/^\d{1,4}$/.test(value.trim())) continue;
      copy.setAttribute(attribute, value.trim());
    }
    copyHtmlChildren(source, copy, depth + 1);
    to.append(copy);
  }

  // Elements without content, or closed by the parser on their own when the next one starts.
  const HTML_SELF_ENDING = new Set([
    'area', 'base', 'br', 'col', 'dd', 'dt', 'embed', 'hr', 'img', 'input', 'li', 'link', 'meta', 'option', 'p',
    'param', 'source', 'td', 'th', 'tr', 'track', 'wbr',
  ]);
  // The browser's HTML parser slows down with the square of the elements left open (minutes for a message of
  // nothing but thousands of "<b>"), so a text that opens more than this many without closing them is shown as
  // plain text. Written HTML stays far below.
  const MAX_HTML_OPEN_ELEMENTS = 512;

  function opensTooManyElements(text) {
    const tags = /<(\/?)([A-Za-z][A-Za-z0-9-]*)/g;
    let open = 0;
    let found;
    while ((found = tags.exec(text)) !== null) {
      if (found[1]) {
        open = Math.max(0, open - 1);
      } else if (!HTML_SELF_ENDING.has(found[2].toLowerCase())) {
        open += 1;
        if (open > MAX_HTML_OPEN_ELEMENTS) return true;
      }
    }
    return false;
  }

  function renderHtml(text) {
    if (opensTooManyElements(text)) return null;
    // A document of its own, made by the parser: its scripts never run and its images never load.
    const inert = new DOMParser().parseFromString(text, 'text/html');
    const fragment = document.createDocumentFragment();
    if (inert.body) copyHtmlChildren(inert.body, fragment, 0);
    return fragment;
  }

  // ---- Markdown ----
  // The part of Markdown that the desktop clients write: paragraphs, headings, bullet and numbered lists, fenced
  // and indented code blocks, thematic breaks, emphasis, strong emphasis, code spans, links and autolinks. As in
  // chat, a line break inside a paragraph is kept. HTML inside Markdown is shown as the text it is.

  const FENCE = /^( {0,3})(`{3,}|~{3,})(.*)$/;
  const ATX_HEADING = /^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$/;
  const SETEXT_UNDERLINE = /^ {0,3}(=+|-+)[ \t]*$/;
  const THEMATIC_BREAK = /^ {0,3}(?:(?:\*[ \t]*){3,}|(?:-[ \t]*){3,}|(?:_[ \t]*){3,})$/;
  const LIST_ITEM = /^( {0,3})([-*+]|\d{1,9}[.)])(?:([ \t]+)(.*))?$/;
  const BLANK = /^[ \t]*$/;

  function leadingSpaces(line) {
    return /^ */.exec(line)[0].length;
  }

  // Tabs in the indentation count as four spaces.
  function expandIndentTabs(line) {
    return line.replace(/^[ \t]+/, (indent) => indent.replace(/\t/g, '    '));
  }

  function codeBlock(lines, info) {
    const code = document.createElement('code');
    const language = (info || '').trim().split(/\s+/)[0];
    if (/^[\w+#.-]{1,32}$/.test(language)) code.className = `language-${language}`;
    code.textContent = lines.join('\n');
    const pre = document.createElement('pre');
    pre.append(code);
    return pre;
  }

  function element(tag, children) {
    const node = document.createElement(tag);
    for (const child of children) node.append(child);
    return node;
  }

  function startsBlock(line) {
    return FENCE.test(line) || ATX_HEADING.test(line) || THEMATIC_BREAK.test(line) || LIST_ITEM.test(line);
  }

  // Inside a paragraph only a bullet with text or the number 1 starts a list, so that a line such as "1984. It
  // was a cold year." stays part of the paragraph.
  function startsListInParagraph(match) {
    return (match[4] || '').trim() !== '' && (!/\d/.test(match[2]) || parseInt(match[2], 10) === 1);
  }

  function markdownBlocks(lines, depth) {
    const out = [];
    let paragraph = [];
    const endParagraph = () => {
      if (paragraph.length === 0) return;
      out.push(element('p', markdownInline(paragraph.join('\n'), false)));
      paragraph = [];
    };
    let i = 0;
    while (i < lines.length) {
      const line = lines[i];
      let match;
      if (BLANK.test(line)) {
        endParagraph();
        i += 1;
      } else if ((match = FENCE.exec(line)) && !(match[2][0] === '`' && match[3].includes('`'))) {
        endParagraph();
        const [, indent, fence] = match;
        const closing = new RegExp(`^ {0,3}${fence[0] === '`' ? '`' : '~'}{${fence.length},}[ \\t]*$`);
        const code = [];
        i += 1;
        while (i < lines.length && !closing.test(lines[i])) {
          // The fence's own indentation is taken off the lines inside.
          code.push(lines[i].replace(new RegExp(`^ {0,${indent.length}}`), ''));
          i += 1;
        }
        i += 1; // the closing fence, or the end of the text
        out.push(codeBlock(code, match[3]));
      } else if (paragraph.length === 0 && leadingSpaces(line) >= 4) {
        const code = [];
        while (i < lines.length && (BLANK.test(lines[i]) || leadingSpaces(lines[i]) >= 4)) {
          code.push(lines[i].slice(4));
          i += 1;
        }
        while (code.length > 0 && BLANK.test(code[code.length - 1])) code.pop();
        out.push(codeBlock(code, ''));
      } else if ((match = ATX_HEADING.exec(line))) {
        endParagraph();
        out.push(element(`h${match[1].length}`, markdownInline(match[2] || '', false)));
        i += 1;
      } else if (paragraph.length > 0 && (match = SETEXT_UNDERLINE.exec(line))) {
        out.push(element(match[1][0] === '=' ? 'h1' : 'h2', markdownInline(paragraph.join('\n'), false)));
        paragraph = [];
        i += 1;
      } else if (THEMATIC_BREAK.test(line)) {
        endParagraph();
        out.push(document.createElement('hr'));
        i += 1;
      } else if ((match = LIST_ITEM.exec(line)) && depth < MAX_DEPTH
                 && (paragraph.length === 0 || startsListInParagraph(match))) {
        endParagraph();
        const [list, next] = markdownList(lines, i, depth);
        out.push(list);
        i = next;
      } else {
        paragraph.push(line.trim());
        i += 1;
      }
    }
    endParagraph();
    return out;
  }

  // The list that starts at lines[start]; gives the list and the index of the first line after it.
  function markdownList(lines, start, depth) {
    const first = LIST_ITEM.exec(lines[start]);
    const ordered = /\d/.test(first[2]);
    const kind = ordered ? first[2].slice(-1) : first[2];
    // A list goes on while its items keep the marker kind: the bullet character, or the character after the number.
    const itemOfThisList = (line) => {
      const match = LIST_ITEM.exec(line);
      return match !== null && (ordered ? /\d/.test(match[2]) && match[2].slice(-1) === kind : match[2] === kind);
    };
    const items = [];
    let loose = false;
    let i = start;
    while (i < lines.length) {
      if (!itemOfThisList(lines[i])) break;
      const match = LIST_ITEM.exec(lines[i]);
      const [, indent, marker, gap = '', rest = ''] = match;
      // The item's content starts after the marker and one to four spaces; more make the content indented code,
      // which starts one space after the marker.
      const gapWidth = gap.replace(/\t/g, '    ').length;
      const width = indent.length + marker.length + (rest === '' || gapWidth > 4 ? 1 : gapWidth);
      const itemLines = [gapWidth > 4 ? ' '.repeat(gapWidth - 1) + rest : rest];
      i += 1;
      while (i < lines.length) {
        const line = lines[i];
        if (BLANK.test(line)) {
          itemLines.push('');
        } else if (leadingSpaces(line) >= width) {
          itemLines.push(line.slice(width));
        } else if (itemLines[itemLines.length - 1] !== '' && !startsBlock(line)) {
          // A paragraph line that is not indented still continues the item's paragraph.
          itemLines.push(line);
        } else {
          break;
        }
        i += 1;
      }
      let blanksAfter = 0;
      while (itemLines.length > 1 && itemLines[itemLines.length - 1] === '') {
        itemLines.pop();
        blanksAfter += 1;
      }
      if (itemLines.includes('')) loose = true;
      if (blanksAfter > 0 && i < lines.length && itemOfThisList(lines[i])) loose = true;
      items.push(itemLines);
    }
    const list = document.createElement(ordered ? 'ol' : 'ul');
    if (ordered) {
      const number = parseInt(first[2], 10);
      if (number !== 1) list.start = number;
    }
    for (const itemLines of items) {
      const blocks = markdownBlocks(itemLines, depth + 1);
      const item = document.createElement('li');
      for (const block of blocks) {
        // A tight list holds its paragraphs' text directly.
        if (!loose && block.localName === 'p') {
          while (block.firstChild) item.append(block.firstChild);
        } else {
          item.append(block);
        }
      }
      list.append(item);
    }
    return [list, i];
  }

  const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/;
  const PLAIN_RUN = /[^\\`<[*_\nhHwW]+/y;
  const AUTOLINK = /<([A-Za-z][A-Za-z0-9+.-]{1,31}:[^\s<>]*)>/y;
  const EMAIL_AUTOLINK = /<([A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*)>/y;
  const BARE_URL_START = /^(?:https?:\/\/|www\.)/i;
  const WORD = /[^\s<]*/y;
  // Longer words are no addresses, and a link's destination is looked for up to this length and this depth of
  // parentheses: a long word full of address starts or of "](" stays cheap.
  const MAX_URL_LENGTH = 2048;
  const MAX_URL_PARENTHESES = 32;
  // Emphasis delimiters are paired by looking back over the open ones; beyond this many in one block the pairing
  // would cost more than it is worth, and they are shown as they are.
  const MAX_DELIMITERS = 1000;

  function isWhitespace(character) {
    return character === undefined || /\s/.test(character);
  }

  function isPunctuation(character) {
    return character !== undefined && /[\p{P}\p{S}]/u.test(character);
  }

  // A bare address ends before trailing punctuation, and before closing parentheses it did not open.
  function trimBareUrl(url) {
    let unopened = (url.match(/\)/g) || []).length - (url.match(/\(/g) || []).length;
    let end = url.length;
    while (end > 0) {
      const last = url[end - 1];
      if (/[?!.,:*_~'";]/.test(last)) {
        end -= 1;
      } else if (last === ')' && unopened > 0) {
        end -= 1;
        unopened -= 1;
      } else {
        break;
      }
    }
    return url.slice(0, end);
  }

  // One pass over a paragraph for what binds before emphasis: where each code span ends (by the index of its
  // opening backticks) and which bracket closes each opening one. Backslash-escaped characters and the insides of
  // code spans do not count. A backtick run is closed by the next run of the same length, whatever precedes it.
  function scanSpans(text) {
    const runsByLength = new Map(); // length -> {starts: ascending start indexes, next: the first not yet passed}
    const everyRun = /`+/g;
    let found;
    while ((found = everyRun.exec(text)) !== null) {
      const length = found[0].length;
      if (!runsByLength.has(length)) runsByLength.set(length, { starts: [], next: 0 });
      runsByLength.get(length).starts.push(found.index);
    }
    const codeEnds = new Map();
    const closingBrackets = new Map();
    const openBrackets = [];
    const ticks = /`+/y;
    for (let i = 0; i < text.length; i += 1) {
      const character = text[i];
      if (character === '\\') {
        i += 1;
      } else if (character === '`') {
        ticks.lastIndex = i;
        const length = ticks.exec(text)[0].length;
        // Openings come in ascending order, so each length's runs are passed over once.
        const runs = runsByLength.get(length);
        while (runs && runs.next < runs.starts.length && runs.starts[runs.next] < i + length) runs.next += 1;
        if (runs && runs.next < runs.starts.length) {
          const close = runs.starts[runs.next];
          codeEnds.set(i, close + length);
          i = close + length - 1;
        } else {
          i += length - 1;
        }
      } else if (character === '[') {
        openBrackets.push(i);
      } else if (character === ']' && openBrackets.length > 0) {
        closingBrackets.set(openBrackets.pop(), i);
      }
    }
    return { codeEnds, closingBrackets };
  }

  function unescapeMarkdown(text) {
    return text.replace(/\\([!-/:-@[-`{-~])/g, '$1');
  }

  // The "(destination "title")" part of a link at `at`: {href, title, end} or null.
  function linkTarget(text, at) {
    if (text[at] !== '(') return null;
    let i = at + 1;
    const skipSpaces = () => {
      while (i < text.length && /[ \t\n]/.test(text[i])) i += 1;
    };
    skipSpaces();
    let destination = '';
    if (text[i] === '<') {
      const bracketed = /<([^<>\n]*)>/y;
      bracketed.lastIndex = i;
      const found = bracketed.exec(text);
      if (!found) return null;
      destination = found[1];
      i += found[0].length;
    } else {
      let parens = 0;
      const begin = i;
      // Up to a space, a control character or a closing parenthesis that was not opened inside.
      for (let code = text.charCodeAt(i); i < text.length && code > 0x20; code = text.charCodeAt(i)) {
        if (i - begin > MAX_URL_LENGTH) return null;
        if (code === 0x5c && i + 1 < text.length) {
          i += 1;
        } else if (code === 0x28) {
          parens += 1;
          if (parens > MAX_URL_PARENTHESES) return null;
        } else if (code === 0x29) {
          if (parens === 0) break;
          parens -= 1;
        }
        i += 1;
      }
      destination = text.slice(begin, i);
    }
    skipSpaces();
    let title = '';
    const quote = { '"': '"', "'": "'", '(': ')' }[text[i]];
    if (quote) {
      const close = text.indexOf(quote, i + 1);
      if (close < 0) return null;
      title = text.slice(i + 1, close);
      i = close + 1;
      skipSpaces();
    }
    if (text[i] !== ')') return null;
    return { href: unescapeMarkdown(destination), title: unescapeMarkdown(title), end: i + 1 };
  }

  // The inline content of a paragraph or heading as nodes. Emphasis is paired after the scan, so that code spans,
  // links and autolinks, which bind tighter, are settled first.
  function markdownInline(text, insideLink) {
    const items = [];
    let plain = '';
    const addText = (value) => {
      plain += value;
    };
    const addNode = (node) => {
      if (plain) items.push(plain);
      plain = '';
      items.push(node);
    };
    const spans = scanSpans(text);
    let wordEnd = -1; // the end of the word the last search for a bare address looked at
    let delimiters = 0;
    let i = 0;
    while (i < text.length) {
      PLAIN_RUN.lastIndex = i;
      const run = PLAIN_RUN.exec(text);
      if (run) {
        addText(run[0]);
        i += run[0].length;
        continue;
      }
      const character = text[i];
      if (character === '\\') {
        const next = text[i + 1];
        if (next === '\n') {
          addNode(document.createElement('br'));
          i += 2;
        } else if (next !== undefined && ASCII_PUNCTUATION.test(next)) {
          addText(next);
          i += 2;
        } else {
          addText('\\');
          i += 1;
        }
      } else if (character === '`') {
        const end = spans.codeEnds.get(i);
        const ticks = /`+/y;
        ticks.lastIndex = i;
        const length = ticks.exec(text)[0].length;
        if (end === undefined) {
          addText('`'.repeat(length));
          i += length;
        } else {
          // Line breaks inside become spaces; one space on each side is taken off when both are there.
          let content = text.slice(i + length, end - length).replace(/\n/g, ' ');
          if (/^ .*[^ ].* $/s.test(content)) content = content.slice(1, -1);
          addNode(element('code', [content]));
          i = end;
        }
      } else if (character === '<') {
        AUTOLINK.lastIndex = i;
        EMAIL_AUTOLINK.lastIndex = i;
        const address = AUTOLINK.exec(text);
        const email = address ? null : EMAIL_AUTOLINK.exec(text);
        const href = address ? safeHref(address[1]) : email ? safeHref(`mailto:${email[1]}`) : null;
        if (href && !insideLink) {
          addNode(link(href, '', [address ? address[1] : email[1]]));
          i += (address || email)[0].length;
        } else if (address || email) {
          // An autolink to a scheme that is not allowed shows as the text it is.
          addText((address || email)[0]);
          i += (address || email)[0].length;
        } else {
          addText('<');
          i += 1;
        }
      } else if (character === '[') {
        const close = insideLink ? undefined : spans.closingBrackets.get(i);
        const target = close === undefined ? null : linkTarget(text, close + 1);
        if (!target) {
          addText('[');
          i += 1;
        } else {
          const label = markdownInline(text.slice(i + 1, close), true);
          const href = safeHref(target.href);
          // A link to anywhere else keeps its text, without the link.
          if (href) addNode(link(href, target.title, label));
          else addNode(element('span', label));
          i = target.end;
        }
      } else if (character === '*' || character === '_') {
        const delimiterRun = character === '*' ? /\*+/y : /_+/y;
        delimiterRun.lastIndex = i;
        const length = delimiterRun.exec(text)[0].length;
        const before = text[i - 1];
        const after = text[i + length];
        const leftFlanking = !isWhitespace(after)
          && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
        const rightFlanking = !isWhitespace(before)
          && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
        const canOpen = character === '*' ? leftFlanking : leftFlanking && (!rightFlanking || isPunctuation(before));
        const canClose = character === '*' ? rightFlanking : rightFlanking && (!leftFlanking || isPunctuation(after));
        delimiters += 1;
        if (delimiters > MAX_DELIMITERS) addText(character.repeat(length));
        else addNode({ delimiter: character, count: length, length, canOpen, canClose });
        i += length;
      } else if (character === '\n') {
        addNode(document.createElement('br'));
        i += 1;
      } else {
        // h, H, w or W: perhaps a bare address, when it starts a word.
        let url = '';
        if (!insideLink && !/[\p{L}\p{N}]/u.test(text[i - 1] || '')) {
          if (i >= wordEnd) {
            WORD.lastIndex = i;
            WORD.exec(text);
            wordEnd = WORD.lastIndex;
          }
          if (wordEnd - i <= MAX_URL_LENGTH && BARE_URL_START.test(text.slice(i, i + 8))) {
            url = trimBareUrl(text.slice(i, wordEnd));
          }
        }
        const href = url && safeHref(/^www\./i.test(url) ? `http://${url}` : url);
        if (href && url.length > 4) {
          addNode(link(href, '', [url]));
          i += url.length;
        } else {
          addText(character);
          i += 1;
        }
      }
    }
    if (plain) items.push(plain);
    if (delimiters <= MAX_DELIMITERS) pairEmphasis(items);
    return itemsToNodes(items);
  }

  // Pairs each closing delimiter run with the nearest opening one of the same character before it, innermost
  // first; what lies between becomes the content of an <em> (one character of each run) or <strong> (two).
  // Unpaired runs stay text.
  function pairEmphasis(items) {
    for (let closer = 0; closer < items.length; closer += 1) {
      const closing = items[closer];
      if (!closing.delimiter || !closing.canClose || closing.count === 0) continue;
      let opener = -1;
      for (let i = closer - 1; i >= 0; i -= 1) {
        const opening = items[i];
        if (!opening.delimiter || opening.delimiter !== closing.delimiter || !opening.canOpen || opening.count === 0) {
          continue;
        }
        // A run that can both open and close pairs only with one whose lengths add up to no multiple of three
        // (unless both are), so that "*a**b*" does not pair the single star with the double one.
        if ((opening.canClose || closing.canOpen) && (opening.length + closing.length) % 3 === 0
            && !(opening.length % 3 === 0 && closing.length % 3 === 0)) {
          continue;
        }
        opener = i;
        break;
      }
      if (opener < 0) continue;
      const opening = items[opener];
      const used = opening.count >= 2 && closing.count >= 2 ? 2 : 1;
      opening.count -= used;
      closing.count -= used;
      const inner = items.splice(opener + 1, closer - opener - 1);
      items.splice(opener + 1, 0, { emphasis: used === 2 ? 'strong' : 'em', children: inner });
      // The closing run is now right after the new element; whatever is left of it is looked at again.
      closer = opener;
    }
  }

  // Neighbouring texts (among them unpaired delimiters) become one text node.
  function itemsToNodes(items) {
    const nodes = [];
    let text = '';
    for (const item of items) {
      if (typeof item === 'string') {
        text += item;
      } else if (item.delimiter) {
        text += item.delimiter.repeat(item.count);
      } else {
        if (text) nodes.push(text);
        text = '';
        nodes.push(item.emphasis ? element(item.emphasis, itemsToNodes(item.children)) : item);
      }
    }
    if (text) nodes.push(text);
    return nodes;
  }

  function renderMarkdown(text) {
    const lines = text.replace(/\r\n?/g, '\n').split('\n').map(expandIndentTabs);
    const fragment = document.createDocumentFragment();
    for (const block of markdownBlocks(lines, 0)) fragment.append(block);
    return fragment;
  }

  // ---- By markup type ----

  // The message text as nodes for an element of the class the markup names ("markup-html", "markup-markdown" or
  // "markup-plain"); text of any other markup is shown as it is. A text that renders to nothing is shown raw, so
  // that nothing a user wrote disappears.
  function render(markupType, text) {
    const source = typeof text === 'string' ? text : '';
    let fragment = null;
    let kind = 'plain';
    if (markupType === 'TextHtml') {
      fragment = renderHtml(source);
      kind = 'html';
    } else if (markupType === 'TextMarkdown') {
      fragment = renderMarkdown(source);
      kind = 'markdown';
    }
    if (!fragment || (fragment.textContent.trim() === '' && source.trim() !== '')) {
      return { className: 'markup-plain', content: document.createTextNode(source) };
    }
    return { className: `markup-${kind}`, content: fragment };
  }

  return Object.freeze({ render, safeHref });
})();
