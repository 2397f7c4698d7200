#pragma once

// Keeps the current pair of push access tokens fresh while push notifications are enabled for Android or iOS.
// The pair comes from the push-token service; with custom Android push options (an own Firebase project) the FCM
// token comes from that project's OAuth token endpoint instead. Every change of the push settings drops both
// tokens and fetches anew; then a check each minute renews a token that is missing or expires within ten minutes.
// Tokens live in memory only. The push clients read the pair at the moment of each push.
//
// The push-token service's address is a deployment setting; its default is defaultPushTokenServiceAddress(),
// https://pushtoken.tesmar.example, a placeholder that no service answers. While the address is that placeholder the
// service is never asked: the manager says once, when it is built, that these pushes are off and why. A custom
// Firebase project still supplies the FCM token. The path and query of the request are fixed by the service.
//
// Main thread only.

#include "push_token.h"

#include <QObject>
#include <QUrl>

class Engine;
class GreenTimer;
class ServerPropertyWatcher;

namespace push_notification_sender_impl {

class PushTokenManager : public QObject
{
public:
    PushTokenManager(Engine *engine, QObject *parent);
    // pushTokenServiceAddress: scheme, host and optionally port of the push-token service.
    PushTokenManager(Engine *engine, const QUrl &pushTokenServiceAddress, QObject *parent);

    static QUrl defaultPushTokenServiceAddress();

    // The current pair; a null token means that pushes through that service cannot be sent now.
    const PushTokens &pushTokens() const { return m_pushTokens; }

    // Starts (with a first check at the next timer tick) or stops the upkeep according to the push settings.
    void adjustServiceTimer();
    // The push settings changed: drops both tokens and adjusts the upkeep.
    void onPushNotificationOptionsChanged();
    // The upkeep step: fetches what is missing or about to expire.
    void checkTokens();
    void startFcmPushTokenFetcher();
    void onPushTokensFetcherDone(const PushTokens &pushTokens);
    void onFcmPushTokenFetcherDone(const PushToken &fcmPushToken);

    // Whether the minute checks run.
    bool isServiceTimerActive() const;
    // Whether a push-token service is configured, that is the address is not the placeholder.
    bool usesPushTokenService() const;

private:
    Engine *m_engine;
    GreenTimer *m_serviceTimer;
    PushTokens m_pushTokens;
    QUrl m_pushTokenServiceAddress;
};

} // namespace push_notification_sender_impl
