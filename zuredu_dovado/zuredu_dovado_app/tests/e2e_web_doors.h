#pragma once

// The web doors that the cases of endings knock on through curl, and the accounts they make: one definition, in
// e2e_endings_test.cpp, for every suite of endings.

#include "e2e_client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace e2e_endings {

QString serverUrl(quint16 port, const QString &path);
// The status of one exchange made by curl with the arguments besides; 0 when none came. The response's head goes to
// *head when asked.
int httpStatus(const QStringList &arguments, QByteArray *head = nullptr);
QStringList bearer(const QByteArray &token);
// A web session of the user made by the login route: its cookie's value, or empty.
QString webLogin(quint16 port, const QString &userName, const QString &password);
QStringList cookieOf(quint16 port, const QString &sessionIdHex);
// A user made by the administrator's client: its id, or -1.
qint64 createUser(E2eClient &admin, const QString &userName, const QString &password);

} // namespace e2e_endings
