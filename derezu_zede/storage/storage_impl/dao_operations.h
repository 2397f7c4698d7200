#pragma once

#include <QMap>
#include <QtGlobal>

// A data-access interface whose operations several classes implement alike (the SQLite table, a cache that
// passes most calls on) lists them once, as an X-macro of entries
//     X(Result, name, (parameters), (arguments) [, further columns of that interface])
// in slot order. The expanders below turn such a list into the interface's pure virtual functions, the
// declarations of an implementation's overrides, or the bodies of a decorator that passes every call on.

#define TESMAR_DAO_PURE_VIRTUAL(Result, name, parameters, arguments, ...) virtual Result name parameters = 0;
#define TESMAR_DAO_OVERRIDE(Result, name, parameters, arguments, ...) Result name parameters override;
#define TESMAR_DAO_FORWARD(Result, name, parameters, arguments, ...)                                                   \
    Result name parameters override                                                                                    \
    {                                                                                                                  \
        return m_wrapped->name arguments;                                                                              \
    }

// Id -> last modified: a result type whose name holds a comma cannot stand in a macro argument.
using LastModifiedById = QMap<qint64, qint64>;

// The decorator of Dao that passes every operation on to the Dao it wraps (not owned): a cache derives from it
// and overrides only the operations it answers or watches. Each interface header defines its specialisation
// with TESMAR_FORWARDING_DAO.
template <typename Dao>
class ForwardingDao;

#define TESMAR_FORWARDING_DAO(Dao, OPERATIONS)                                                                         \
    template <>                                                                                                        \
    class ForwardingDao<Dao> : public Dao                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit ForwardingDao(Dao *wrapped)                                                                           \
            : m_wrapped(wrapped)                                                                                       \
        {                                                                                                              \
        }                                                                                                              \
        OPERATIONS(TESMAR_DAO_FORWARD)                                                                                 \
                                                                                                                       \
    protected:                                                                                                         \
        Dao *m_wrapped;                                                                                                \
    }
