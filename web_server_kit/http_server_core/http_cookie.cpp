/*
 * Builds Set-Cookie values from cookie objects and parses a Cookie header into a searchable list,
 * which carries names and values only.
 */
#include "http_cookie.h"

#include <QLocale>
#include <QStringList>

// Even an empty name makes a cookie that is not null.
HttpCookie::HttpCookie(const QString &name, const QString &value) : m_isNull(false), m_name(name), m_value(value)
{
}

QString HttpCookie::toSetCookieValue() const
{
    if (m_isNull)
        return QString();
    QString text = m_name + QLatin1Char('=') + m_value + QLatin1Char(';');
    if (!m_path.isEmpty())
        text += QLatin1String("Path=") + m_path + QLatin1Char(';');
    if (m_expires.isValid()) {
        // Browsers read Expires as GMT whatever zone the stored time has.
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        text += QLatin1String("Expires=")
                + english.toString(m_expires.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
                + QLatin1String(" GMT;");
    }
    if (!m_domain.isEmpty())
        text += QLatin1String("Domain=") + m_domain + QLatin1Char(';');
    // Zero counts as not set and writes nothing; a negative age is written.
    if (m_maxAge != 0)
        text += QLatin1String("Max-Age=") + QString::number(m_maxAge) + QLatin1Char(';');
    if (m_secure)
        text += QLatin1String("Secure;");
    if (m_httpOnly)
        text += QLatin1String("HttpOnly;");
    if (!m_sameSite.isEmpty())
        text += QLatin1String("SameSite=") + m_sameSite + QLatin1Char(';');
    return text;
}

HttpCookie HttpCookies::find(const QString &name) const
{
    for (const HttpCookie &cookie : *this) {
        if (cookie.name() == name)
            return cookie;
    }
    return HttpCookie();
}

HttpCookies HttpCookies::fromCookieHeader(const QString &value)
{
    HttpCookies cookies;
    const QStringList pieces = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        // Empty sides are kept here, so "a=" gives a cookie with an empty value, while "a" (one
        // side) and "a=b=c" (three) are skipped.
        const QStringList sides = piece.split(QLatin1Char('='));
        if (sides.size() != 2)
            continue;
        cookies.append(HttpCookie(sides.at(0).trimmed(), sides.at(1).trimmed()));
    }
    return cookies;
}
