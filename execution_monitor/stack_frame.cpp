/*
 * Formats one stack frame as a single line of text, leaving out the module or line number when its
 * lookup left it empty.
 */
#include "stack_frame.h"

namespace execution_monitor_impl {

QString StackFrame::toString() const
{
    QString text;
    if (!m_moduleName.isEmpty())
        text += m_moduleName + QLatin1String(" - ");
    if (!m_symbolName.isEmpty()) {
        text += m_symbolName;
    } else {
        // Zero-padded to 8 hex digits below 2^32, else 16: 0x1234 gives "0x00001234()".
        const int digits = m_address < (quint64(1) << 32) ? 8 : 16;
        text += QLatin1String("0x") + QStringLiteral("%1").arg(m_address, digits, 16, QLatin1Char('0'))
            + QLatin1String("()");
    }
    if (!m_fileName.isEmpty())
        text += QLatin1String(", line: ") + QString::number(m_lineNumber);
    return text;
}

} // namespace execution_monitor_impl
