#pragma once

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

#include <list>
#include <optional>
#include <utility>

namespace engine_impl {

// The thumbnails of user pictures by user id, an empty one meaning "no thumbnail". Bounded: past the maximum
// count the entry used least recently goes, so a server with many users keeps the thumbnails that are asked for.
// Lookup, insertion and removal cost constant time.
class ThumbnailCache
{
public:
    static constexpr qsizetype kDefaultMaximumCount = 10000;

    explicit ThumbnailCache(qsizetype maximumCount = kDefaultMaximumCount)
        : m_maximumCount(qMax<qsizetype>(maximumCount, 1))
    {
    }

    // The thumbnail held for the user, which becomes the most recently used; nothing when none is held.
    std::optional<QByteArray> find(qint64 userId)
    {
        const auto it = m_positions.constFind(userId);
        if (it == m_positions.cend())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, it.value());
        return m_entries.front().second;
    }

    // Holds the thumbnail as the most recently used, replacing one held for the user.
    void insert(qint64 userId, const QByteArray &thumbnail)
    {
        remove(userId);
        m_entries.emplace_front(userId, thumbnail);
        m_positions.insert(userId, m_entries.begin());
        if (qsizetype(m_entries.size()) > m_maximumCount) {
            m_positions.remove(m_entries.back().first);
            m_entries.pop_back();
        }
    }

    void remove(qint64 userId)
    {
        const auto it = m_positions.find(userId);
        if (it == m_positions.end())
            return;
        m_entries.erase(it.value());
        m_positions.erase(it);
    }

    void clear()
    {
        m_positions.clear();
        m_entries.clear();
    }

    qsizetype size() const { return m_positions.size(); }
    qsizetype maximumCount() const { return m_maximumCount; }

private:
    using Entries = std::list<std::pair<qint64, QByteArray>>;

    qsizetype m_maximumCount;
    // Most recently used first.
    Entries m_entries;
    QHash<qint64, Entries::iterator> m_positions;
};

} // namespace engine_impl
