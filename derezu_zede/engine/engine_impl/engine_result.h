#pragma once

// What an engine write answers: the id or value it wrote, or the refusal that kept it from writing anything.
//
// A refusal names its reason and the id it is about, so a caller answers from it instead of reading the user,
// room or parent again before the call to learn what the engine would say. It also carries the critical line the
// engine has always written for it and the place (engine function) where it was found. Only the caller knows
// whether a refusal is a fault of the server's own write or the client's mistake that it answers in its own
// words, so the caller logs it with refusal().log() where it decides, and the line names the engine function all
// the same. A result is a plain value: copying, moving or dropping one logs nothing, so a line never shows up
// later, at the far end of the code that happened to hold the result last.

#include <QDebug>
#include <QString>
#include <QtGlobal>

#include <utility>

// Where a refusal was found, so that its line, logged later, names the engine function that wrote it before
// (log filters select lines by function). Empty where the build records no places, as for qCritical().
struct EngineLogPlace {
    EngineLogPlace() = default;
    EngineLogPlace(const char *inFile, int atLine, const char *inFunction)
        : file(inFile)
        , line(atLine)
        , function(inFunction)
    {
    }

    const char *file = nullptr;
    int line = 0;
    const char *function = nullptr;
};

#define TESMAR_ENGINE_LOG_PLACE EngineLogPlace(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

// A refusal with its critical line `qCritical() << args...`, found here.
#define TESMAR_ENGINE_REFUSAL(reason, entityId, ...)                                                                   \
    EngineRefusal(EngineRefusal::Reason::reason, (entityId), EngineRefusal::streamedText(true, true, __VA_ARGS__),     \
                  EngineRefusal::streamedText(false, true, __VA_ARGS__), TESMAR_ENGINE_LOG_PLACE)

// The same with a place taken before, in the engine function itself: for a refusal that a lambda makes on its
// behalf, whose own place would name the lambda rather than the function.
#define TESMAR_ENGINE_REFUSAL_AT(place, reason, entityId, ...)                                                         \
    EngineRefusal(EngineRefusal::Reason::reason, (entityId), EngineRefusal::streamedText(true, true, __VA_ARGS__),     \
                  EngineRefusal::streamedText(false, true, __VA_ARGS__), (place))

// The same for a line written `qCritical().nospace() << args...`.
#define TESMAR_ENGINE_REFUSAL_NOSPACE(reason, entityId, ...)                                                           \
    EngineRefusal(EngineRefusal::Reason::reason, (entityId), EngineRefusal::streamedText(true, false, __VA_ARGS__),    \
                  EngineRefusal::streamedText(false, false, __VA_ARGS__), TESMAR_ENGINE_LOG_PLACE)

class EngineRefusal
{
public:
    enum class Reason {
        None,
        InvalidId,                  // an id no entity may carry (not positive)
        AlreadyExists,              // the entity's id is stored already
        UserNotFound,               // entityId: the user
        RoomNotFound,               // entityId: the room
        TextMessageNotFound,        // entityId: the message
        AttachmentNotFound,         // entityId: the attachment
        UserToRoomRelationNotFound, // entityId: the room of the membership (the caller names the user)
        UserNameTaken,              // another user holds the name
        ParentNotFound,             // entityId: the parent message
        ParentNotTopLevel,          // entityId: the parent message, itself a discussion message
        ParentInAnotherRoom,        // entityId: the parent message
        KeysChanged,                // an update would change a message's author, room or parent
        InvalidArgument,            // an argument the operation cannot take (null room, no members, one user twice)
        AlreadyShared,              // the two users share a private chat already
        NotDeleted,                 // the storage kept what it was told to delete
        NotVisible,                 // entityId: a message outside the rooms of the user the write is for
    };

    EngineRefusal() = default;
    // logLine: the critical line the engine writes for this refusal; text: the same words without the quotes the
    // log puts around strings; place: where (TESMAR_ENGINE_LOG_PLACE).
    EngineRefusal(Reason reason, qint64 entityId, QString logLine, QString text, EngineLogPlace place);

    bool isNull() const { return m_reason == Reason::None; }
    Reason reason() const { return m_reason; }
    qint64 entityId() const { return m_entityId; }
    // Why the engine refused, in its own words: what a caller that answers a client with the refusal tells it.
    const QString &text() const { return m_text; }

    // A debug line the engine writes after the critical one.
    EngineRefusal &withDebugLine(const QString &line, EngineLogPlace place);
    // Writes the engine's lines for the refusal; nothing for the null refusal.
    void log() const;

    // The text of `qCritical() << args...` (spaced false: of `.nospace() <<`), so that a refusal logged later reads
    // exactly as the line the engine used to write at once; unquoted, without the quotes around strings.
    template <class... Args>
    static QString streamedText(bool quoted, bool spaced, const Args &...args)
    {
        QString text;
        {
            QDebug stream = textStream(&text);
            if (!quoted)
                stream.noquote();
            if (!spaced)
                stream.nospace();
            (stream << ... << args);
        }
        return trimmedLine(text);
    }

private:
    static QDebug textStream(QString *text);
    static QString trimmedLine(QString text);

    Reason m_reason = Reason::None;
    qint64 m_entityId = 0;
    QString m_logLine;
    QString m_text;
    EngineLogPlace m_logPlace;
    QString m_debugLine;
    EngineLogPlace m_debugPlace;
};

// The refusal part of a result.
class EngineResultBase
{
public:
    bool isRefused() const { return !m_refusal.isNull(); }
    const EngineRefusal &refusal() const { return m_refusal; }
    // For a caller to whom any refusal is a fault: logs it and answers whether there was one.
    bool logIfRefused() const
    {
        m_refusal.log();
        return isRefused();
    }

protected:
    EngineResultBase() = default;
    explicit EngineResultBase(EngineRefusal refusal)
        : m_refusal(std::move(refusal))
    {
    }

private:
    EngineRefusal m_refusal;
};

// The value written (a new id, for instance), or a refusal with the value's default (0 for an id). A caller that
// drops a result would answer success for a write that was refused, so the compiler holds every caller to it.
template <class T>
class [[nodiscard]] EngineResult : public EngineResultBase
{
public:
    EngineResult(T value)
        : m_value(std::move(value))
    {
    }
    EngineResult(EngineRefusal refusal)
        : EngineResultBase(std::move(refusal))
    {
    }

    const T &value() const { return m_value; }

private:
    T m_value{};
};

// A write that produces no value: done, or refused.
template <>
class [[nodiscard]] EngineResult<void> : public EngineResultBase
{
public:
    EngineResult() = default;
    EngineResult(EngineRefusal refusal)
        : EngineResultBase(std::move(refusal))
    {
    }
};
