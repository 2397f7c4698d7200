/*
 * Declares a scoped capture of Qt log messages that tests can query by type and text.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Collects the log lines written while it lives.
class MessageCapture
{
public:
    struct Line {
        QtMsgType type;
        QString text;
    };

    MessageCapture();
    ~MessageCapture();

    const QList<Line> &lines() const;
    QStringList texts(QtMsgType type) const;
    bool contains(QtMsgType type, const QString &text) const;

private:
    // The handler that was installed before, put back on destruction.
    QtMessageHandler m_previous;
};
