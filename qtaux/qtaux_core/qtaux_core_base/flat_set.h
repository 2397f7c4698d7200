#pragma once

#include <QList>

#include <algorithm>
#include <initializer_list>

// A set held as one sorted, duplicate-free array: binary-search lookup, ascending iteration, cheap append
// of ids that arrive in ascending order. Ordering is T's operator<. A plain value (copy-on-write list).
template<typename T>
class FlatSet
{
public:
    using const_iterator = typename QList<T>::const_iterator;

    FlatSet() = default;

    FlatSet(std::initializer_list<T> values)
        : m_values(values)
    {
        sortAndRemoveDuplicates();
    }

    FlatSet(const QList<T> &values)
        : m_values(values)
    {
        sortAndRemoveDuplicates();
    }

    void insert(const T &value)
    {
        if (m_values.isEmpty() || m_values.constLast() < value) {
            m_values.append(value);
            return;
        }
        if (!(value < m_values.constLast())) {
            return; // equal to the last element
        }
        const auto it = lowerBound(value);
        if (it != m_values.cend() && !(value < *it)) {
            return;
        }
        m_values.insert(it - m_values.cbegin(), value);
    }

    bool remove(const T &value)
    {
        const auto it = lowerBound(value);
        if (it == m_values.cend() || value < *it) {
            return false;
        }
        m_values.removeAt(it - m_values.cbegin());
        return true;
    }

    bool contains(const T &value) const
    {
        const auto it = lowerBound(value);
        return it != m_values.cend() && !(value < *it);
    }

    const QList<T> &values() const { return m_values; }
    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }

    const_iterator begin() const { return m_values.cbegin(); }
    const_iterator end() const { return m_values.cend(); }
    const_iterator cbegin() const { return m_values.cbegin(); }
    const_iterator cend() const { return m_values.cend(); }

    // Two empty sets are equal without comparing storage: QList's compare hands a null data pointer of an
    // unallocated list to memcmp.
    friend bool operator==(const FlatSet &a, const FlatSet &b)
    {
        return a.m_values.size() == b.m_values.size() && (a.m_values.isEmpty() || a.m_values == b.m_values);
    }
    friend bool operator!=(const FlatSet &a, const FlatSet &b) { return !(a == b); }

private:
    const_iterator lowerBound(const T &value) const
    {
        return std::lower_bound(m_values.cbegin(), m_values.cend(), value);
    }

    // Building from a list is the way to fill a set with many values: one sort instead of an insert each, which
    // moves the tail of the array every time. Values that already come ascending (ids read in key order) cost
    // one pass, and a list without repeats stays shared with its source.
    void sortAndRemoveDuplicates()
    {
        const auto notAscending =
            std::adjacent_find(m_values.cbegin(), m_values.cend(), [](const T &a, const T &b) { return !(a < b); });
        if (notAscending == m_values.cend())
            return;
        // The values before notAscending ascend, so the list is sorted when the rest is.
        if (!std::is_sorted(notAscending, m_values.cend()))
            std::sort(m_values.begin(), m_values.end());
        const auto equal = [](const T &a, const T &b) { return !(a < b) && !(b < a); };
        m_values.erase(std::unique(m_values.begin(), m_values.end(), equal), m_values.end());
    }

    QList<T> m_values;
};
