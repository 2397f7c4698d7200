#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class HttpCookie
{
public:
    // The null cookie.
    HttpCookie() = default;
    HttpCookie(const QString &name, const QString &value);

    bool isNull() const { return m_isNull; }
    QString name() const { return m_name; }
    QString value() const { return m_value; }
    bool secure() const { return m_secure; }
    bool httpOnly() const { return m_httpOnly; }
    qint64 maxAge() const { return m_maxAge; }
    QString path() const { return m_path; }
    QString domain() const { return m_domain; }
    QString sameSite() const { return m_sameSite; }
    QDateTime expires() const { return m_expires; }

    void setSecure(bool secure) { m_secure = secure; }
    void setHttpOnly(bool httpOnly) { m_httpOnly = httpOnly; }
    void setPath(const QString &path) { m_path = path; }
    void setSameSite(const QString &sameSite) { m_sameSite = sameSite; }
    void setDomain(const QString &domain) { m_domain = domain; }
    void setMaxAge(qint64 maxAge) { m_maxAge = maxAge; }
    void setExpires(const QDateTime &expires) { m_expires = expires; }

    // The value of a Set-Cookie header: "name=value;" and the attributes that are set, each ending in ';', with no
    // spaces between them; Expires is written in GMT. Empty for the null cookie.
    QString toSetCookieValue() const;

private:
    bool m_isNull = true;
    bool m_secure = false;
    bool m_httpOnly = false;
    qint64 m_maxAge = 0;
    QString m_name;
    QString m_value;
    QString m_path;
    QString m_domain;
    QString m_sameSite;
    QDateTime m_expires;
};

// The cookies of a request. Names compare exactly.
class HttpCookies : public QList<HttpCookie>
{
public:
    using QList<HttpCookie>::QList;

    // A copy of the first cookie of that name, or the null cookie.
    HttpCookie find(const QString &name) const;

    // The cookies of one Cookie header value: pieces split at ';' (empty ones dropped); a piece with exactly one
    // '=' gives a cookie with both sides trimmed, others are skipped.
    static HttpCookies fromCookieHeader(const QString &value);
};
