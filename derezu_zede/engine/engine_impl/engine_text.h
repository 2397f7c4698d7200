#pragma once

// The texts with which the engine layer and its listeners report a missing or unexpected entity. Each is the
// prefix, the id in decimal and a period, without blanks between them.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class EngineText
{
public:
    static QString attachmentNotFound(qint64 attachmentId);
    static QString roomNotFound(qint64 roomId);
    static QString textMessageAlreadyExists(qint64 textMessageId);
    static QString textMessageNotFound(qint64 textMessageId);
    static QString topLevelTextMessageExpected(qint64 textMessageId);
    static QString userNotFound(qint64 userId);
    static QString userToRoomRelationNotFound(qint64 userId, qint64 roomId);
    // The refusal of the read marks of messages the reader may not see, missing ones included, by their ids.
    static QString readMarksNotSet(qint64 readerUserId, const QStringList &textMessageIds);

    // True for a text of a missing entity or membership above (the handlers' own "Attachment not found by
    // attachmentId." too): the refusals that say what does not exist, or what the requester is no member of.
    static bool isNotFound(const QString &text);
};

// True when the running application is a GUI application. The server runs as a console or service application,
// where it is false; the engines create nothing on the side of a GUI tool that opens a database.
bool isGuiApplication();
