#pragma once

// The one hand-over helper for sockets. A socket given to another thread must leave behind every link from its
// signals to objects of the giving thread: such a link would run the giving thread's code for a socket that lives,
// and is deleted, elsewhere. A queued call of a QWebSocketServer's disconnection watch, say, would run deleteLater()
// on the main thread for a socket that its worker thread deletes at the same moment. Links made by Qt's own classes
// (a WebSocket server's handshake watch) count as much as ours, so the links are found by walking the socket's
// signals rather than by naming their receivers.
//
// Links to the objects that move with the socket (the tree of the object moved, of which the socket is the root or
// a descendant) stay: they go to the receiving thread with it, as do the links of the moved object's own that are
// not the socket's (a WebSocket stream's report of its end to the main thread is meant to cross).

class QObject;
class QThread;

namespace SocketThreadLinks {

// Giving side, on the calling thread, just before movingRoot is handed over: cuts every link from the signals of
// the sockets in movingRoot's tree (QAbstractSocket and QWebSocket objects, and the objects under them) to receivers
// living on the calling thread outside that tree.
void cutBeforeHandOver(QObject *movingRoot);

// The number of such links to receivers living on the thread; on the tree's thread. For the tests of the
// hand-overs.
int count(const QObject *movingRoot, const QThread *thread);

} // namespace SocketThreadLinks
