#pragma once

#include <QList>

namespace initial_data_filler_impl {

// Hands out its elements in turn, starting again at the first after the last; an empty list hands out the
// default value every time.
template <typename T>
class CyclicList
{
public:
    CyclicList() = default;
    explicit CyclicList(const QList<T> &values)
        : m_values(values)
    {
    }

    T next()
    {
        if (m_values.isEmpty())
            return T();
        if (m_cursor < 0 || m_cursor >= m_values.size())
            m_cursor = 0;
        return m_values.at(m_cursor++);
    }

    const QList<T> &values() const { return m_values; }
    QList<T> &values() { return m_values; }

private:
    QList<T> m_values;
    int m_cursor = 0;
};

} // namespace initial_data_filler_impl
