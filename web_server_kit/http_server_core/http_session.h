#pragma once

#include <QObject>
#include <QString>

// A server-side session with a random identifier.
class HttpSession : public QObject
{
    Q_OBJECT

public:
    explicit HttpSession(QObject *parent = nullptr);
    ~HttpSession() override;

    // 40 lower-case hexadecimal digits of 20 random bytes.
    QString id() const { return m_id; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }

signals:
    void isAboutToBeDestroyed(HttpSession *session);

private:
    QString m_id;
    qint64 m_createdUtcMillis;
};
