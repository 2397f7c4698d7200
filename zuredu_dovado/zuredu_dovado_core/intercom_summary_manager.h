#pragma once

#include "user_intercom_summary.h"

#include <QList>
#include <QObject>

class UserSession;
class ZureduDovado;

// What other users see of one user's intercom: the rooms of all the user's sessions merged into one summary,
// published to the user's room mates whenever one of those sessions changes its own. A session that ends gives up
// its rooms first, so that its end is published too. The sessions hold the summaries; this keeps none. Main thread
// only.
class IntercomSummaryManager : public QObject
{
    Q_OBJECT

public:
    explicit IntercomSummaryManager(ZureduDovado *server);

    // The union of the summaries of the user's sessions; the user id with four empty sets when the user has none.
    UserIntercomSummary userIntercomSummaryByUserId(qint64 userId) const;

    // The same union over sessions already at hand (the presence manager has just listed the user's).
    static UserIntercomSummary mergedUserIntercomSummary(qint64 userId, const QList<UserSession *> &userSessions);

private slots:
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    void onUserSessionUserIntercomSummaryChanged(UserSession *userSession);

private:
    ZureduDovado *m_server;
};
