/*
 * Condenses a page list into one digest and renders the list as debug text.
 */
#include "entity_page_list.h"

#include <QCryptographicHash>

QByteArray EntityPageList::checksum() const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Order counts: the same pages rearranged give another digest. An empty list gives the SHA-1
    // of no input, not empty bytes.
    for (const EntityPage &page : *this)
        hash.addData(page.checksum());
    return hash.result();
}

QString EntityPageList::toString() const
{
    QString text = QStringLiteral("EntityPageList[");
    bool first = true;
    for (const EntityPage &page : *this) {
        if (!first)
            text += QLatin1String(", ");
        first = false;
        text += QLatin1Char('{') + QString::number(page.firstEntityId()) + QLatin1Char('-')
            + QString::number(page.lastEntityId()) + QLatin1Char(':') + QString::fromLatin1(page.checksum().toHex())
            + QLatin1Char('}');
    }
    text += QLatin1Char(']');
    return text;
}
