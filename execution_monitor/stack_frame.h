#pragma once

#include <QString>
#include <QtGlobal>

namespace execution_monitor_impl {

// One frame of a call stack.
struct StackFrame {
    quint64 m_address = 0;  // the frame's program counter
    QString m_symbolName;   // the function at that address; empty when not found
    QString m_moduleName;   // the full path of the module holding the address; empty when not found
    QString m_fileName;     // the source file; empty when not known
    qint32 m_lineNumber = 0;

    // "module - function, line: n"; a frame without a name shows "0x<address>()".
    QString toString() const;
};

} // namespace execution_monitor_impl
