/*
 * Finds the signal connections that lead from the sockets in an object tree to receivers outside
 * it on one thread, and cuts or counts them. Both public functions run the same walk, forEachLink,
 * and differ only in the callback and the thread they pass, so a link that one counts is a link
 * that the other would cut. The walk reads Qt's private connection lists.
 */
#include "socket_thread_links.h"

#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QThread>

// Qt has no public way to list the receivers of an object's signals.
#include <QtCore/private/qobject_p.h>

#include <functional>

namespace SocketThreadLinks {

namespace {

// Asked by class name, so subclasses such as QSslSocket match and no network or WebSocket header
// is needed.
bool isSocket(const QObject *object)
{
    return object->inherits("QAbstractSocket") || object->inherits("QWebSocket");
}

// An object counts as part of its own tree, so the root itself gives true.
bool isInTree(const QObject *object, const QObject *root)
{
    for (const QObject *ancestor = object; ancestor != nullptr; ancestor = ancestor->parent()) {
        if (ancestor == root)
            return true;
    }
    return false;
}

// A socket of the tree, or an object under one.
bool isOfSocket(const QObject *object, const QObject *root)
{
    for (const QObject *ancestor = object; ancestor != nullptr; ancestor = ancestor->parent()) {
        // Tested before the root check, so that a root which is itself a socket counts. Sockets
        // above the root do not.
        if (isSocket(ancestor))
            return true;
        if (ancestor == root)
            return false;
    }
    return false;
}

// Calls back once for each sender of the tree's sockets and each receiver of its signals that lives on the thread
// outside the tree.
void forEachLink(const QObject *root, const QThread *thread,
                 const std::function<void(const QObject *sender, const QObject *receiver)> &callback)
{
    QList<const QObject *> senders;
    if (isSocket(root))
        senders.append(root);
    // findChildren() goes through all descendants but leaves out the root, which is why the root
    // is handled separately above.
    for (const QObject *child : root->findChildren<QObject *>()) {
        if (isOfSocket(child, root))
            senders.append(child);
    }
    for (const QObject *sender : std::as_const(senders)) {
        const QMetaObject *meta = sender->metaObject();
        QList<const QObject *> receivers;
        // Starts at 0 rather than methodOffset(), so that inherited signals are covered too.
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            const QObjectList ofSignal =
                QObjectPrivate::get(sender)->receiverList(method.methodSignature().constData());
            for (const QObject *receiver : ofSignal) {
                // A receiver joined to several signals is kept once: the callback works on pairs,
                // not on single connections.
                if (receiver->thread() == thread && !isInTree(receiver, root) && !receivers.contains(receiver))
                    receivers.append(receiver);
            }
        }
        // Called only after this sender's signals have been walked, so a callback may disconnect
        // without disturbing the walk.
        for (const QObject *receiver : std::as_const(receivers))
            callback(sender, receiver);
    }
}

} // namespace

void cutBeforeHandOver(QObject *movingRoot)
{
    forEachLink(movingRoot, QThread::currentThread(), [](const QObject *sender, const QObject *receiver) {
        // The null signal and null method match every connection between the two objects, so one
        // call per pair is enough.
        QObject::disconnect(sender, nullptr, receiver, nullptr);
    });
}

int count(const QObject *movingRoot, const QThread *thread)
{
    int links = 0;
    // Two signals of one socket connected to the same receiver add 1, not 2.
    forEachLink(movingRoot, thread, [&](const QObject *, const QObject *) { ++links; });
    return links;
}

} // namespace SocketThreadLinks
