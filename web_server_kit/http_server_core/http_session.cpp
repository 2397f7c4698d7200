/*
 * A session draws its random id and creation time once; its destructor emits while both can still
 * be read.
 */
#include "http_session.h"

#include "random_util.h"

#include <QDateTime>

HttpSession::HttpSession(QObject *parent)
    : QObject(parent),
      m_id(QString::fromLatin1(RandomUtil::randomBytes(20).toHex())),
      m_createdUtcMillis(QDateTime::currentMSecsSinceEpoch())
{
}

HttpSession::~HttpSession()
{
    emit isAboutToBeDestroyed(this);
}
