#pragma once

// Test fixture: collects the messages logged through Qt's message logging while it is alive, and small helpers
// for byte expectations of the property records.
#include "arg_list.h"
#include "arg_map.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <ostream>
#include <utility>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class PropsLogCapture
{
public:
    PropsLogCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&PropsLogCapture::handle);
    }
    ~PropsLogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    PropsLogCapture(const PropsLogCapture &) = delete;
    PropsLogCapture &operator=(const PropsLogCapture &) = delete;

    const QList<std::pair<QtMsgType, QString>> &lines() const { return m_lines; }
    int criticalCount() const
    {
        int n = 0;
        for (const auto &line : m_lines)
            n += line.first == QtCriticalMsg ? 1 : 0;
        return n;
    }
    // The one logged message, or a note that there was not exactly one.
    QString single() const
    {
        return m_lines.size() == 1 ? m_lines.first().second
                                   : QStringLiteral("<%1 lines>").arg(m_lines.size());
    }

private:
    static PropsLogCapture *&instance()
    {
        static PropsLogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (PropsLogCapture *capture = instance())
            capture->m_lines.append({type, message});
    }

    QtMessageHandler m_previous = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
};

inline QByteArray hexBytes(const char *spacedHex)
{
    return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""));
}

// The keys of a record, in the order its bytes hold them.
inline QList<qint16> recordKeys(const QByteArray &bytes)
{
    QList<qint16> keys;
    ArgList pairs;
    if (!ArgList::fromByteArray(bytes, &pairs))
        return keys;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        qint16 key = 0;
        if (pairs.getInt16(i, &key))
            keys.append(key);
    }
    return keys;
}

inline QList<qint16> keyRange(qint16 first, qint16 last)
{
    QList<qint16> keys;
    for (qint16 key = first; key <= last; ++key)
        keys.append(key);
    return keys;
}
