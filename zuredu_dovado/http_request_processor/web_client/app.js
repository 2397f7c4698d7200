// The Tesmar browser client: logs in through the web API, lists the user's rooms, pages through a room's messages
// and their comments, posts messages, comments and files, marks what it shows as read, and follows the server's
// events over a WebSocket. Every text from the server is put into the page as text, never as markup; message texts
// written in HTML or Markdown are rebuilt from allowed elements only (markup.js).
'use strict';

(() => {
  const API = '/api/v1/';
  // The session cookie is sent only below /api/v1, so the event socket lives there too.
  const EVENTS_PATH = '/api/v1/events';
  const PAGE_SIZE = 30;
  const RECONNECT_FIRST_MS = 1000;
  const RECONNECT_MAX_MS = 30000;
  // Read marks sent side by side.
  const READ_MARKS_AT_ONCE = 4;

  // The read marks of one login: messages marked or about to be, and the queue of those still to send.
  function newReadMarks() {
    return { marked: new Set(), queue: [], sending: 0 };
  }

  const state = {
    userId: null,
    users: new Map(),          // userId -> user
    rooms: new Map(),          // roomId -> room
    roomId: null,              // the open room
    messages: new Map(),       // messageId -> message of the open room (top level only)
    thread: null,              // {parentId, comments: Map}
    socket: null,
    reconnectTimer: null,
    reconnectDelay: RECONNECT_FIRST_MS,
    everConnected: false,
    usersRefresh: null,
    askedForUsers: new Set(),  // unknown user ids the user list was read again for
    readMarks: newReadMarks(),
    renderedTexts: new Map(),  // messageId -> {markupType, text, rendered} of the open room
  };

  const $ = (id) => document.getElementById(id);

  // Builds an element; children are nodes or strings (strings become text nodes).
  function el(tag, props, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props || {})) {
      if (key === 'dataset') Object.assign(node.dataset, value);
      else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
      else if (key in node) node[key] = value;
      else node.setAttribute(key, value);
    }
    for (const child of children) {
      if (child !== null && child !== undefined) node.append(child);
    }
    return node;
  }

  class ApiError extends Error {
    constructor(status, text) {
      super(text);
      this.status = status;
    }
  }

  // One web API call; resolves to the JSON answer, rejects with an ApiError carrying the server's error text.
  async function api(method, path, body, contentType) {
    const init = { method, credentials: 'same-origin', headers: {} };
    if (body !== undefined) {
      init.headers['Content-Type'] = contentType || 'application/json';
      init.body = contentType ? body : JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(API + path, init);
    } catch (error) {
      throw new ApiError(0, 'The server cannot be reached');
    }
    const text = await response.text();
    let json = {};
    try {
      json = text ? JSON.parse(text) : {};
    } catch (error) {
      json = {};
    }
    if (!response.ok) {
      if (response.status === 401 && state.userId !== null && path !== 'login') sessionEnded();
      throw new ApiError(response.status, json.errorText || `${response.status} ${response.statusText}`);
    }
    return json;
  }

  function showError(id, error) {
    $(id).textContent = error ? (error.message || String(error)) : '';
  }

  // ---- Login and logout ----

  // The session cookie is out of the page's reach (HttpOnly, and sent only below /api/v1), so the page notes
  // for itself whether this browser has logged in: without that note a visit goes straight to the login form,
  // instead of asking the server who it is and being refused. A note outliving its session costs one refused
  // question, after which the form shows and the note is gone.
  const SESSION_NOTE = 'tesmar.session';

  function noteSession(loggedIn) {
    try {
      if (loggedIn) localStorage.setItem(SESSION_NOTE, '1');
      else localStorage.removeItem(SESSION_NOTE);
    } catch (error) {
      // Storage switched off: every visit starts at the login form.
    }
  }

  function hasSessionNote() {
    try {
      return localStorage.getItem(SESSION_NOTE) === '1';
    } catch (error) {
      return false;
    }
  }

  async function start() {
    bindUi();
    if (!hasSessionNote()) {
      showLogin();
      return;
    }
    try {
      const status = await api('GET', 'status');
      await enter(status.userId);
    } catch (error) {
      noteSession(false);
      showLogin();
    }
  }

  function showLogin() {
    $('main-view').hidden = true;
    $('login-view').hidden = false;
    $('login-password').value = '';
    $('login-user').focus();
  }

  async function login(event) {
    event.preventDefault();
    showError('login-error', null);
    $('login-button').disabled = true;
    try {
      const answer = await api('POST', 'login', {
        userName: $('login-user').value,
        password: $('login-password').value,
      });
      await enter(answer.userId);
    } catch (error) {
      showError('login-error', error);
    } finally {
      $('login-button').disabled = false;
      $('login-password').value = '';
    }
  }

  async function enter(userId) {
    state.userId = userId;
    noteSession(true);
    $('login-view').hidden = true;
    $('main-view').hidden = false;
    // The socket first, so that nothing posted while the lists load is missed.
    connectEvents();
    await Promise.all([loadUsers(), loadRooms()]);
    renderCurrentUser();
  }

  async function logout() {
    try {
      await api('POST', 'logout');
    } catch (error) {
      // The session may have ended already; the page leaves it either way.
    }
    leave();
  }

  function sessionEnded() {
    leave();
    showError('login-error', new Error('Your session has ended; please log in again.'));
  }

  function leave() {
    state.userId = null;
    noteSession(false);
    disconnectEvents();
    state.users.clear();
    state.askedForUsers.clear();
    state.rooms.clear();
    state.roomId = null;
    state.messages.clear();
    state.thread = null;
    state.readMarks = newReadMarks();
    state.renderedTexts.clear();
    $('room-list').replaceChildren();
    $('message-list').replaceChildren();
    $('room-title').textContent = 'Choose a room';
    $('post-form').hidden = true;
    $('load-older').hidden = true;
    $('thread-pane').hidden = true;
    showLogin();
  }

  // ---- Users and rooms ----

  async function loadUsers() {
    const answer = await api('GET', 'users');
    state.users.clear();
    for (const user of answer.users || []) state.users.set(user.userId, user);
  }

  // New members show up in messages before the page knows them: the user list is read again, once per burst.
  function refreshUsersSoon() {
    if (state.usersRefresh) return;
    state.usersRefresh = setTimeout(async () => {
      try {
        await loadUsers();
        rerenderAllMessages();
      } catch (error) {
        // Names stay as numbers until the next refresh.
      } finally {
        state.usersRefresh = null;
      }
    }, 300);
  }

  function userName(userId) {
    const user = state.users.get(userId);
    if (user) return user.displayName || user.userName;
    // Once per id: a former member is missing from the list for good.
    if (!state.askedForUsers.has(userId)) {
      state.askedForUsers.add(userId);
      refreshUsersSoon();
    }
    return `User ${userId}`;
  }

  // Display names are the users' own choice and may read alike; the login name, which no two users share, goes
  // beside a display name that differs from it, so that no one passes for another in a room.
  function authorLabel(userId) {
    const user = state.users.get(userId);
    const loginName = user && user.displayName && user.displayName !== user.userName ? user.userName : null;
    return el('span', { className: 'author' },
      el('span', { className: 'display-name' }, userName(userId)),
      loginName === null ? null : el('span', { className: 'login-name' }, `@${loginName}`));
  }

  function renderCurrentUser() {
    $('current-user').textContent = state.userId === null ? '' : userName(state.userId);
  }

  async function loadRooms() {
    const answer = await api('GET', 'rooms');
    state.rooms.clear();
    for (const room of answer.rooms || []) state.rooms.set(room.roomId, room);
    renderRooms();
    if (state.roomId !== null && !state.rooms.has(state.roomId)) closeRoom();
  }

  function roomActivity(room) {
    return room.lastMessage ? room.lastMessage.createdUtc : room.createdUtc;
  }

  function renderRooms() {
    const rooms = [...state.rooms.values()].filter((room) => !room.isArchived);
    rooms.sort((a, b) => (b.isPinned - a.isPinned) || (roomActivity(b) - roomActivity(a))
      || a.displayName.localeCompare(b.displayName));
    $('room-list').replaceChildren(...rooms.map((room) => el('li', {
      className: room.roomId === state.roomId ? 'room selected' : 'room',
      dataset: { roomId: room.roomId },
      title: room.displayName,
      onclick: () => openRoom(room.roomId),
    }, el('span', { className: 'name' }, room.displayName),
    room.unreadMessageCount > 0 ? el('span', { className: 'unread' }, String(room.unreadMessageCount)) : null)));
  }

  // ---- A room's messages ----

  async function openRoom(roomId) {
    if (state.roomId === roomId) return;
    state.roomId = roomId;
    state.messages.clear();
    state.renderedTexts.clear();
    closeThread();
    const room = state.rooms.get(roomId);
    $('room-title').textContent = room ? room.displayName : '';
    $('message-list').replaceChildren();
    $('post-form').hidden = false;
    $('load-older').hidden = true;
    showError('room-error', null);
    renderRooms();
    await loadNewestMessages(true);
  }

  function closeRoom() {
    state.roomId = null;
    state.messages.clear();
    closeThread();
    $('room-title').textContent = 'Choose a room';
    $('message-list').replaceChildren();
    $('post-form').hidden = true;
    $('load-older').hidden = true;
    renderRooms();
  }

  // The newest page of the open room; merged with what is shown (after a reconnection, say).
  async function loadNewestMessages(scrollDown) {
    const roomId = state.roomId;
    try {
      const answer = await api('GET', `rooms/${roomId}/messages?direction=back&limit=${PAGE_SIZE}`);
      if (state.roomId !== roomId) return;
      const added = mergeMessages(answer.messages || []);
      if (state.messages.size === added) $('load-older').hidden = added < PAGE_SIZE;
      if (scrollDown) scrollToBottom();
    } catch (error) {
      showError('room-error', error);
    }
  }

  async function loadOlderMessages() {
    const roomId = state.roomId;
    if (roomId === null || state.messages.size === 0) return;
    const oldest = Math.min(...state.messages.keys());
    const scroller = $('message-scroll');
    const fromBottom = scroller.scrollHeight - scroller.scrollTop;
    try {
      const answer = await api('GET', `rooms/${roomId}/messages?direction=back&limit=${PAGE_SIZE}&cursor=${oldest}`);
      if (state.roomId !== roomId) return;
      const added = mergeMessages(answer.messages || []);
      // A short page is the room's beginning.
      $('load-older').hidden = added === 0 || (answer.messages || []).length < PAGE_SIZE;
      scroller.scrollTop = scroller.scrollHeight - fromBottom;
    } catch (error) {
      showError('room-error', error);
    }
  }

  // Adds or replaces messages of the open room; returns how many were new.
  function mergeMessages(messages) {
    let added = 0;
    for (const message of messages) {
      if (message.roomId !== state.roomId || message.parentMessageId > 0) continue;
      if (!state.messages.has(message.messageId)) added += 1;
      state.messages.set(message.messageId, message);
    }
    renderMessages();
    return added;
  }

  function renderMessages() {
    const ordered = [...state.messages.values()].sort((a, b) => a.messageId - b.messageId);
    $('message-list').replaceChildren(...ordered.map((message) => messageItem(message, true)));
    markShownMessagesRead();
  }

  function rerenderAllMessages() {
    renderCurrentUser();
    renderMessages();
    if (state.thread) renderThread();
  }

  function scrollToBottom() {
    const scroller = $('message-scroll');
    scroller.scrollTop = scroller.scrollHeight;
  }

  function isNearBottom(scroller) {
    return scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 80;
  }

  function formatSize(bytes) {
    if (bytes < 1024) return `${bytes} B`;
    if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
    return `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;
  }

  function attachmentUrl(attachment) {
    return `${API}attachments/${attachment.attachmentId}/${encodeURIComponent(attachment.fileName)}`;
  }

  function messageItem(message, withComments) {
    const attachments = message.attachments || [];
    return el('li', { className: 'message', dataset: { messageId: message.messageId } },
      el('div', { className: 'meta' },
        authorLabel(message.userId),
        el('time', { dateTime: new Date(message.createdUtc).toISOString() },
          new Date(message.createdUtc).toLocaleString())),
      messageText(message),
      attachments.length === 0 ? null : el('ul', { className: 'attachments' },
        ...attachments.map((attachment) => el('li', {},
          el('a', { href: attachmentUrl(attachment), download: attachment.fileName,
                    dataset: { attachmentId: attachment.attachmentId } }, attachment.fileName),
          ` (${formatSize(attachment.fileSize)})`))),
      withComments ? el('button', {
        type: 'button',
        className: 'comments',
        onclick: () => openThread(message.messageId),
      }, message.commentCount > 0 ? `Comments (${message.commentCount})` : 'Comment') : null);
  }

  // The lists are drawn anew on every change: a text is rendered once and its nodes copied while it stays the same.
  function messageText(message) {
    const cached = state.renderedTexts.get(message.messageId);
    let rendered;
    if (cached && cached.markupType === message.markupType && cached.text === message.text) {
      rendered = cached.rendered;
    } else {
      rendered = TesmarMarkup.render(message.markupType, message.text);
      state.renderedTexts.set(message.messageId, { markupType: message.markupType, text: message.text, rendered });
    }
    return el('div', { className: `text ${rendered.className}` }, rendered.content.cloneNode(true));
  }

  // ---- Read marks ----

  // A message counts as read once the page has shown it: in the open room or the open thread, while the page is
  // visible. Each is marked once; the server answers with an update of the message and of the room's unread
  // count, which the events bring.
  function isReadByMe(message) {
    return (message.readTimestamps || []).some((mark) => mark.userId === state.userId);
  }

  function markShownMessagesRead() {
    if (state.userId === null || document.visibilityState !== 'visible') return;
    const marks = state.readMarks;
    const shown = [...state.messages.values()];
    if (state.thread) shown.push(...state.thread.comments.values());
    for (const message of shown) {
      if (isReadByMe(message) || marks.marked.has(message.messageId)) continue;
      marks.marked.add(message.messageId);
      marks.queue.push(message.messageId);
    }
    while (marks.sending < READ_MARKS_AT_ONCE && marks.sending < marks.queue.length) sendReadMarks(marks);
  }

  async function sendReadMarks(marks) {
    marks.sending += 1;
    let sent = 0;
    try {
      // A logout replaces the read marks: what is still queued then is dropped.
      while (marks.queue.length > 0 && state.readMarks === marks) {
        const messageId = marks.queue.shift();
        try {
          await api('POST', `messages/${messageId}/read`);
          sent += 1;
        } catch (error) {
          // Unreachable server: tried again when the message is shown next. A refusal is not repeated.
          if (error.status === 0) marks.marked.delete(messageId);
        }
      }
    } finally {
      marks.sending -= 1;
    }
    // Without live events the page reads the unread counts itself.
    if (sent > 0 && marks.sending === 0 && state.readMarks === marks && !isLive()) {
      try {
        await loadRooms();
      } catch (error) {
        // The counts stay as they were until the next reading.
      }
    }
  }

  // A message with files goes through share-files: one multipart body with the text as a JSON part
  // and every file as a part of its own.
  function shareFilesBody(text, files) {
    const boundary = `----tesmar${crypto.getRandomValues(new Uint32Array(4)).join('')}`;
    const safeName = (name) => name.replace(/["\r\n\\]/g, '_');
    const parts = [
      `--${boundary}\r\nContent-Disposition: form-data; name="message"\r\n`
        + 'Content-Type: application/json; charset=utf-8\r\n\r\n',
      JSON.stringify({ content: text }),
      '\r\n',
    ];
    for (const file of files) {
      parts.push(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${safeName(file.name)}"\r\n`
        + 'Content-Type: application/octet-stream\r\n\r\n', file, '\r\n');
    }
    parts.push(`--${boundary}--\r\n`);
    return { body: new Blob(parts), contentType: `multipart/form-data; boundary=${boundary}` };
  }

  async function postMessage(event) {
    event.preventDefault();
    const roomId = state.roomId;
    const text = $('post-text').value;
    const files = [...$('post-files').files];
    if (roomId === null || (text.trim() === '' && files.length === 0)) return;
    showError('room-error', null);
    $('post-button').disabled = true;
    try {
      if (files.length > 0) {
        const { body, contentType } = shareFilesBody(text, files);
        await api('POST', `share-files?roomId=${roomId}`, body, contentType);
      } else {
        await api('POST', `rooms/${roomId}/messages`, { content: text });
      }
      $('post-text').value = '';
      $('post-files').value = '';
      // Without live events the page fetches the new message itself.
      if (!isLive()) await loadNewestMessages(true);
    } catch (error) {
      showError('room-error', error);
    } finally {
      $('post-button').disabled = false;
    }
  }

  // ---- Comments ----

  async function openThread(parentId) {
    state.thread = { parentId, comments: new Map() };
    $('thread-pane').hidden = false;
    $('comment-list').replaceChildren();
    $('load-older-comments').hidden = true;
    showError('thread-error', null);
    renderThread();
    await loadComments(false);
  }

  function closeThread() {
    state.thread = null;
    $('thread-pane').hidden = true;
  }

  async function loadComments(older) {
    const thread = state.thread;
    if (!thread) return;
    let query = `direction=back&limit=${PAGE_SIZE}`;
    if (older && thread.comments.size > 0) query += `&cursor=${Math.min(...thread.comments.keys())}`;
    try {
      const answer = await api('GET', `messages/${thread.parentId}/comments?${query}`);
      if (state.thread !== thread) return;
      const comments = answer.messages || [];
      let added = 0;
      for (const comment of comments) {
        if (comment.parentMessageId !== thread.parentId) continue;
        if (!thread.comments.has(comment.messageId)) added += 1;
        thread.comments.set(comment.messageId, comment);
      }
      $('load-older-comments').hidden = comments.length < PAGE_SIZE || added === 0;
      renderThread();
    } catch (error) {
      showError('thread-error', error);
    }
  }

  function renderThread() {
    const thread = state.thread;
    if (!thread) return;
    const parent = state.messages.get(thread.parentId);
    $('thread-parent').replaceChildren(...(parent ? [messageItem(parent, false)] : []));
    const ordered = [...thread.comments.values()].sort((a, b) => a.messageId - b.messageId);
    $('comment-list').replaceChildren(...ordered.map((comment) => messageItem(comment, false)));
    markShownMessagesRead();
  }

  async function postComment(event) {
    event.preventDefault();
    const thread = state.thread;
    const text = $('comment-text').value;
    if (!thread || text.trim() === '') return;
    showError('thread-error', null);
    $('comment-button').disabled = true;
    try {
      await api('POST', `messages/${thread.parentId}/comments`, { content: text });
      $('comment-text').value = '';
      if (!isLive()) await loadComments(false);
    } catch (error) {
      showError('thread-error', error);
    } finally {
      $('comment-button').disabled = false;
    }
  }

  // ---- Live events ----

  function isLive() {
    return state.socket !== null && state.socket.readyState === WebSocket.OPEN;
  }

  function setLive(live) {
    $('live-state').textContent = live ? 'live' : 'offline';
    $('live-state').className = live ? 'online' : 'offline';
    // Tests and people can see when the page follows the server.
    document.body.dataset.live = live ? 'true' : 'false';
  }

  function connectEvents() {
    disconnectEvents();
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const socket = new WebSocket(`${scheme}//${location.host}${EVENTS_PATH}`);
    state.socket = socket;
    socket.addEventListener('open', () => {
      if (state.socket !== socket) return;
      state.reconnectDelay = RECONNECT_FIRST_MS;
      setLive(true);
      // Whatever happened while the socket was down is read again.
      if (state.everConnected) resynchronise();
      state.everConnected = true;
    });
    socket.addEventListener('message', (event) => {
      if (state.socket !== socket || typeof event.data !== 'string') return;
      let parsed;
      try {
        parsed = JSON.parse(event.data);
      } catch (error) {
        return;
      }
      handleEvent(parsed.type, parsed.data || {});
    });
    socket.addEventListener('close', () => {
      if (state.socket !== socket) return;
      state.socket = null;
      setLive(false);
      if (state.userId === null) return;
      // The server closes the socket when the session ends: the status call tells that apart from a network fault.
      state.reconnectTimer = setTimeout(async () => {
        state.reconnectTimer = null;
        try {
          await api('GET', 'status');
        } catch (error) {
          if (error.status === 401 || state.userId === null) return;
        }
        if (state.userId !== null) connectEvents();
      }, state.reconnectDelay);
      state.reconnectDelay = Math.min(state.reconnectDelay * 2, RECONNECT_MAX_MS);
    });
  }

  function disconnectEvents() {
    if (state.reconnectTimer) clearTimeout(state.reconnectTimer);
    state.reconnectTimer = null;
    const socket = state.socket;
    state.socket = null;
    if (socket) socket.close(1000);
    state.everConnected = false;
    setLive(false);
  }

  async function resynchronise() {
    try {
      await loadRooms();
      if (state.roomId !== null) await loadNewestMessages(false);
      if (state.thread) await loadComments(false);
    } catch (error) {
      // The next event or reconnection tries again.
    }
  }

  function handleEvent(type, data) {
    switch (type) {
    case 'TextMessagesCreated':
      messagesArrived(data.messages || [], true);
      break;
    case 'TextMessagesUpdated':
      messagesArrived(data.messages || [], false);
      break;
    case 'TextMessageDeleted':
      messageDeleted(data.messageId);
      break;
    case 'RoomCreated':
    case 'RoomUpdated':
      if (data.room) {
        state.rooms.set(data.room.roomId, data.room);
        renderRooms();
        if (data.room.roomId === state.roomId) $('room-title').textContent = data.room.displayName;
      }
      break;
    case 'RoomDeleted':
      state.rooms.delete(data.roomId);
      if (data.roomId === state.roomId) closeRoom();
      else renderRooms();
      break;
    default:
      break;
    }
  }

  function messagesArrived(messages, created) {
    const scroller = $('message-scroll');
    const stick = isNearBottom(scroller);
    let mainChanged = false;
    let threadChanged = false;
    for (const message of messages) {
      if (message.roomId !== state.roomId) continue;
      if (message.parentMessageId > 0) {
        const thread = state.thread;
        if (thread && message.parentMessageId === thread.parentId
            && (created || thread.comments.has(message.messageId))) {
          thread.comments.set(message.messageId, message);
          threadChanged = true;
        }
      } else if (created || state.messages.has(message.messageId)) {
        state.messages.set(message.messageId, message);
        mainChanged = true;
        if (state.thread && state.thread.parentId === message.messageId) threadChanged = true;
      }
    }
    if (mainChanged) {
      renderMessages();
      if (created && stick) scrollToBottom();
    }
    if (threadChanged) renderThread();
  }

  function messageDeleted(messageId) {
    if (state.messages.delete(messageId)) renderMessages();
    const thread = state.thread;
    if (!thread) return;
    if (thread.parentId === messageId) closeThread();
    else if (thread.comments.delete(messageId)) renderThread();
  }

  // ---- Wiring ----

  function bindUi() {
    $('login-form').addEventListener('submit', login);
    $('logout-button').addEventListener('click', logout);
    $('post-form').addEventListener('submit', postMessage);
    $('comment-form').addEventListener('submit', postComment);
    $('load-older').addEventListener('click', loadOlderMessages);
    $('load-older-comments').addEventListener('click', () => loadComments(true));
    $('thread-close').addEventListener('click', closeThread);
    // What arrived while the page was hidden is read when it is shown.
    document.addEventListener('visibilitychange', markShownMessagesRead);
    // Enter sends, Shift+Enter starts a new line.
    for (const [textId, formId] of [['post-text', 'post-form'], ['comment-text', 'comment-form']]) {
      $(textId).addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && !event.shiftKey && !event.isComposing) {
          event.preventDefault();
          $(formId).requestSubmit();
        }
      });
    }
  }

  document.addEventListener('DOMContentLoaded', start);
})();
