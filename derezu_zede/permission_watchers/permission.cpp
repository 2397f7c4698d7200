/*
 * Builds the client's sentence from the grant flag; an explanation passed along with a grant is
 * left out.
 */
#include "permission.h"

QString Permission::toString() const
{
    QString text = m_isGranted ? QStringLiteral("Permission granted") : QStringLiteral("Permission denied");
    if (!m_isGranted && !m_explanation.isEmpty())
        text += QStringLiteral(": ") + m_explanation;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
