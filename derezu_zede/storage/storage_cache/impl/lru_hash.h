#pragma once

#include <QHash>
#include <QMap>
#include <QtGlobal>

#include <memory>

namespace storage_cache_impl {

using UseStamp = qint64;

// A bounded table from entity id to a cached value. Every use of an entry gives it a new stamp from one
// process-wide counter per value type; when the table grows past its maximum count, the entries with the
// smallest stamps (used least recently) are dropped.
template <typename T>
class LruHash
{
public:
    static constexpr qint64 DefaultMaximumCount = 1024;

    LruHash() = default;
    explicit LruHash(qint64 maximumCount)
        : m_maximumCount(maximumCount)
    {
    }
    ~LruHash() { clear(); }

    LruHash(const LruHash &) = delete;
    LruHash &operator=(const LruHash &) = delete;

    qint64 maximumCount() const { return m_maximumCount; }
    qsizetype size() const { return m_entries.size(); }
    bool contains(qint64 id) const { return m_entries.contains(id); }

    // The value of the id with a fresh stamp, or null when the id is not held.
    const T *touch(qint64 id)
    {
        const auto it = m_entries.constFind(id);
        if (it == m_entries.cend())
            return nullptr;
        Entry *entry = it.value();
        m_useOrder.remove(entry->stamp);
        entry->stamp = nextStamp();
        m_useOrder.insert(entry->stamp, entry);
        return &entry->value;
    }

    // Stores a copy of the value under the id with a fresh stamp (replacing an entry of the id), then trims.
    void put(qint64 id, const T &value)
    {
        remove(id);
        auto entry = std::make_unique<Entry>(Entry{id, value, nextStamp()});
        m_useOrder.insert(entry->stamp, entry.get());
        m_entries.insert(id, entry.release());
        trim();
    }

    void remove(qint64 id)
    {
        const auto it = m_entries.find(id);
        if (it == m_entries.end())
            return;
        std::unique_ptr<Entry> entry(it.value());
        m_entries.erase(it);
        m_useOrder.remove(entry->stamp);
    }

    // Drops every entry whose value the predicate accepts.
    template <typename Predicate>
    void removeIf(Predicate &&accepts)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            Entry *entry = it.value();
            if (!accepts(std::as_const(entry->value))) {
                ++it;
                continue;
            }
            it = m_entries.erase(it);
            m_useOrder.remove(entry->stamp);
            delete entry;
        }
    }

    // Drops the least recently used entries until at most the maximum count remain.
    void trim()
    {
        while (m_entries.size() > m_maximumCount && !m_useOrder.isEmpty()) {
            const auto oldest = m_useOrder.begin();
            std::unique_ptr<Entry> entry(oldest.value());
            m_useOrder.erase(oldest);
            m_entries.remove(entry->id);
        }
    }

    void clear()
    {
        qDeleteAll(m_entries);
        m_entries.clear();
        m_useOrder.clear();
    }

    // The stamp the next use will get; the counter is shared by all tables of this value type and never reset.
    static UseStamp peekNextStamp() { return stampCounter(); }

private:
    struct Entry {
        qint64 id;
        T value;
        UseStamp stamp;
    };

    static UseStamp &stampCounter()
    {
        static UseStamp counter = 0;
        return counter;
    }
    static UseStamp nextStamp() { return stampCounter()++; }

    QHash<qint64, Entry *> m_entries;
    QMap<UseStamp, Entry *> m_useOrder;
    qint64 m_maximumCount = DefaultMaximumCount;
};

} // namespace storage_cache_impl
