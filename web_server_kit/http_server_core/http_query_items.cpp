/*
 * Turns the query of a request target into a list of decoded name and value pairs and finds the
 * first pair of a name. Splitting comes before decoding, so an encoded '&' or '=' stays inside its
 * item.
 */
#include "http_query_items.h"

#include <QStringList>


HttpNameValuePair HttpQueryItems::find(const QString &name) const
{
    for (const HttpNameValuePair &pair : *this) {
        if (pair.name == name)
            return pair;
    }
    return HttpNameValuePair();
}

HttpQueryItems HttpQueryItems::fromTarget(const QString &target)
{
    HttpQueryItems items;
    const qsizetype question = target.indexOf(QLatin1Char('?'));
    if (question < 0)
        return items;
    const qsizetype next = target.indexOf(QLatin1Char('?'), question + 1);
    QString query = target.mid(question + 1, next < 0 ? -1 : next - question - 1);
    // Done before percent-decoding, so that %2B still comes out as a plus sign.
    query.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QStringList pieces = query.split(QLatin1Char('&'));
    for (const QString &piece : pieces) {
        const QStringList sides = piece.split(QLatin1Char('='));
        // From a=1&b&c=2=3 only a=1 is kept; an empty value, as in a=, still counts.
        if (sides.size() != 2)
            continue;
        items.append(HttpNameValuePair(QString::fromUtf8(QByteArray::fromPercentEncoding(sides.at(0).toUtf8())),
                                       QString::fromUtf8(QByteArray::fromPercentEncoding(sides.at(1).toUtf8()))));
    }
    return items;
}
