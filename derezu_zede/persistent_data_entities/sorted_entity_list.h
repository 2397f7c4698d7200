#pragma once

// The common core of the entity sets: one list kept in ascending key order with at most one element per key.
// KeyOf is a function object giving an element's key; only keys are compared, never the other fields.
//
// A set of many elements is built from a list (append them, then construct or normalize once): each insert
// of an element that does not belong at the end moves the tail of the list, so filling a set element by
// element costs time quadratic in its size.

#include "flat_set.h"

#include <QList>

#include <algorithm>
#include <vector>
#include <utility>

template <typename T, typename KeyOf>
class SortedEntityList
{
public:
    using Key = decltype(KeyOf()(std::declval<const T &>()));
    using const_iterator = typename QList<T>::const_iterator;

    SortedEntityList() = default;
    explicit SortedEntityList(const QList<T> &list)
        : m_list(list)
    {
        normalize();
    }

    // Sorts by key and keeps the first element of every run of equal keys.
    void normalize()
    {
        const KeyOf keyOf;
        // A list that already holds ascending unique keys stays untouched (and shared with its source).
        const auto notAscending = std::adjacent_find(m_list.cbegin(), m_list.cend(), [&](const T &a, const T &b) {
            return !(keyOf(a) < keyOf(b));
        });
        if (notAscending == m_list.cend())
            return;

        // Entities are large: sort (key, position) pairs and copy each kept element once, instead of swapping
        // elements around. Ties broken by position keep the first of equal keys, as a stable sort would (the
        // attachment set relies on that; the other sets accept any one of equal keys).
        std::vector<std::pair<Key, qsizetype>> order;
        order.reserve(size_t(m_list.size()));
        for (qsizetype i = 0; i < m_list.size(); ++i)
            order.emplace_back(keyOf(m_list.at(i)), i);
        std::sort(order.begin(), order.end());

        QList<T> sorted;
        sorted.reserve(m_list.size());
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && !(order[i - 1].first < order[i].first))
                continue;
            sorted.append(m_list.at(order[i].second));
        }
        m_list = std::move(sorted);
    }

    // Sorted insert; an element with the same key is replaced as a whole.
    void insert(const T &element)
    {
        const KeyOf keyOf;
        if (m_list.isEmpty()) {
            m_list.append(element);
            return;
        }
        const Key key = keyOf(element);
        const Key lastKey = keyOf(m_list.constLast());
        if (lastKey < key) {
            m_list.append(element);
            return;
        }
        if (!(key < lastKey)) {
            m_list.last() = element;
            return;
        }
        const qsizetype index = lowerBound(key);
        if (index < m_list.size() && !(key < keyOf(m_list.at(index))))
            m_list[index] = element;
        else
            m_list.insert(index, element);
    }

    const QList<T> &list() const { return m_list; }
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    const T &at(qsizetype index) const { return m_list.at(index); }
    const T &operator[](qsizetype index) const { return m_list.at(index); }
    const_iterator begin() const { return m_list.cbegin(); }
    const_iterator end() const { return m_list.cend(); }
    const_iterator cbegin() const { return m_list.cbegin(); }
    const_iterator cend() const { return m_list.cend(); }

protected:
    // The keys in the set's order.
    FlatSet<Key> keys() const
    {
        const KeyOf keyOf;
        QList<Key> keys;
        keys.reserve(m_list.size());
        for (const T &element : m_list)
            keys.append(keyOf(element));
        return FlatSet<Key>(keys); // ascending and unique already: one pass
    }

    // Index of the first element whose key is not less than key.
    qsizetype lowerBound(const Key &key) const
    {
        const KeyOf keyOf;
        const auto it = std::lower_bound(m_list.cbegin(), m_list.cend(), key,
                                         [&](const T &element, const Key &k) { return keyOf(element) < k; });
        return it - m_list.cbegin();
    }

    // Index of the element with the key, -1 when there is none.
    qsizetype indexOfKey(const Key &key) const
    {
        const qsizetype index = lowerBound(key);
        if (index < m_list.size() && !(key < KeyOf()(m_list.at(index))))
            return index;
        return -1;
    }

    bool removeKey(const Key &key)
    {
        const qsizetype index = indexOfKey(key);
        if (index < 0)
            return false;
        m_list.removeAt(index);
        return true;
    }

    QList<T> m_list;
};
