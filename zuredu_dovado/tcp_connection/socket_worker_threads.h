#pragma once

class QThread;

// One of the socket worker threads, chosen at random: the threads on which the framed connections' sockets live,
// one per logical processor, each an event loop over an epoll set made for thousands of sockets. Other long-lived
// connections (the browsers' event streams) put their sockets there too, so that the encryption of what they write
// and the polling of their sockets leave the main thread. The threads are made and started on first use and end at
// process exit. Main thread.
QThread *randomSocketWorkerThread();
