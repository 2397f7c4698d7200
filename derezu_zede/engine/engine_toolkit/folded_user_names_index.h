#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtGlobal>

class Engine;
class EngineEvent;
class User;

// Every user's login name and display name in their folded form (NameFolding), so that a new display name can be
// held against all users at the cost of one lookup. Built from the users on the first question, then kept current
// from the engine's user events; a rolled-back write makes it build again.
//
// One shared index per engine, its child. Main thread only.
class FoldedUserNamesIndex : public QObject
{
    Q_OBJECT

public:
    // The engine's index, created (and connected to the engine's events) on the first call.
    static FoldedUserNamesIndex *instance(Engine *engine);

    // A user other than exceptUserId whose login name or display name folds to folded; 0 when there is none.
    qint64 holderOf(const QString &folded, qint64 exceptUserId);

public slots:
    void onEngineEvent(const EngineEvent &engineEvent);

private:
    struct Names {
        QString userName;
        QString displayName;
    };

    explicit FoldedUserNamesIndex(Engine *engine);

    void build();
    void put(const User &user);
    void remove(qint64 userId);

    Engine *m_engine;
    bool m_isBuilt = false;
    QHash<qint64, Names> m_namesByUserId;
    QMultiHash<QString, qint64> m_userIdsByName;
};
