#include "push_token_manager.h"

#include "engine.h"
#include "impl/fcm_push_token_fetcher.h"
#include "green_timer.h"
#include "impl/push_tokens_fetcher.h"
#include "server_property_engine.h"
#include "server_property_watcher.h"

#include <QDateTime>
#include <QDebug>

using push_token_provider_impl::FcmPushTokenFetcher;
using push_token_provider_impl::FcmPushTokenFetcherSettings;
using push_token_provider_impl::PushTokensFetcher;

namespace push_notification_sender_impl {

namespace {

constexpr qint64 kCheckIntervalMs = 60000;
// A token is renewed while it still has this long to live, so that a push never goes out with an expired one.
constexpr qint64 kRenewBeforeExpirySecs = 600;

bool needsRefresh(const PushToken &token)
{
    return token.isNull() ||
           QDateTime::currentDateTimeUtc().secsTo(token.expiresAt()) < kRenewBeforeExpirySecs;
}

} // namespace

PushTokenManager::PushTokenManager(Engine *engine, QObject *parent)
    : PushTokenManager(engine, defaultPushTokenServiceAddress(), parent)
{
}

PushTokenManager::PushTokenManager(Engine *engine, const QUrl &pushTokenServiceAddress, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_serviceTimer(new GreenTimer(this))
    , m_pushTokenServiceAddress(pushTokenServiceAddress)
{
    auto *watcher = new ServerPropertyWatcher(ServerPropertyType(ServerPropertyType::ServerPushNotificationOptions),
                                              engine, this);
    connect(m_serviceTimer, &GreenTimer::timeout, this, &PushTokenManager::checkTokens);
    connect(watcher, &ServerPropertyWatcher::serverPropertyChanged, this,
            &PushTokenManager::onPushNotificationOptionsChanged);
    adjustServiceTimer();
    if (!usesPushTokenService()) {
        // Asked every minute, the placeholder would only fill the log with the same unreachable address. The line
        // follows the one on the settings and says what they come to without the service.
        const ServerPushNotificationOptions options = engine->serverPropertyEngine()->serverPushNotificationOptions();
        const QString placeholder = m_pushTokenServiceAddress.toString();
        if (options.isPushNotificationsEnabledForAndroid() || options.isPushNotificationsEnabledForIOS()) {
            qInfo().noquote() << QStringLiteral("Push notifications are enabled in the server settings, but none goes "
                                                "through the push-token service: none is configured (%1 is a "
                                                "placeholder). Start the server with --push-token-service URL to "
                                                "send them; Android push through a custom Firebase project works "
                                                "without it.")
                                     .arg(placeholder);
        } else {
            qInfo().noquote() << QStringLiteral("Push notifications are disabled in the server settings, and no "
                                                "push-token service is configured (%1 is a placeholder): to send "
                                                "them, enable them and start the server with --push-token-service "
                                                "URL.")
                                     .arg(placeholder);
        }
    }
}

bool PushTokenManager::usesPushTokenService() const
{
    return m_pushTokenServiceAddress != defaultPushTokenServiceAddress();
}

QUrl PushTokenManager::defaultPushTokenServiceAddress()
{
    return QUrl(QStringLiteral("https://pushtoken.tesmar.example"));
}

bool PushTokenManager::isServiceTimerActive() const
{
    return m_serviceTimer->isActive();
}

void PushTokenManager::adjustServiceTimer()
{
    const ServerPushNotificationOptions options = m_engine->serverPropertyEngine()->serverPushNotificationOptions();
    if (options.isPushNotificationsEnabledForAndroid() || options.isPushNotificationsEnabledForIOS()) {
        m_serviceTimer->start(kCheckIntervalMs);
        // The first check runs at once, on the next tick.
        auto *firstCheck = new GreenTimer(this);
        firstCheck->setSingleShot(true);
        connect(firstCheck, &GreenTimer::timeout, this, [this, firstCheck] {
            checkTokens();
            firstCheck->deleteLater();
        });
        firstCheck->start(0);
        qDebug() << "Push notifications ENABLED for Android and/or for IOS.";
    } else {
        m_serviceTimer->stop();
        qDebug() << "Push notifications DISABLED for both Android and IOS.";
    }
}

void PushTokenManager::onPushNotificationOptionsChanged()
{
    qDebug().noquote() << m_engine->serverPropertyEngine()->serverPushNotificationOptions().toString();
    m_pushTokens = PushTokens();
    adjustServiceTimer();
}

void PushTokenManager::checkTokens()
{
    const ServerPushNotificationOptions options = m_engine->serverPropertyEngine()->serverPushNotificationOptions();
    const bool android = options.isPushNotificationsEnabledForAndroid();
    const bool ios = options.isPushNotificationsEnabledForIOS();
    if (!(ios && needsRefresh(m_pushTokens.apnsPushToken())) && !(android && needsRefresh(m_pushTokens.fcmPushToken())))
        return;
    // A refresh renews every token the settings ask for, each from where it comes.
    const bool customAndroid = android && options.isUseCustomPushOptionsForAndroid();
    if (customAndroid)
        startFcmPushTokenFetcher();
    if (((android && !customAndroid) || ios) && usesPushTokenService()) {
        auto *fetcher = new PushTokensFetcher(m_pushTokenServiceAddress, this);
        connect(fetcher, &PushTokensFetcher::done, this, &PushTokenManager::onPushTokensFetcherDone);
        fetcher->fetch();
    }
}

void PushTokenManager::onPushTokensFetcherDone(const PushTokens &pushTokens)
{
    qDebug().noquote() << pushTokens.toString();
    const bool customAndroid =
        m_engine->serverPropertyEngine()->serverPushNotificationOptions().isUseCustomPushOptionsForAndroid();
    m_pushTokens = PushTokens(pushTokens.apnsPushToken(),
                              customAndroid ? m_pushTokens.fcmPushToken() : pushTokens.fcmPushToken());
}

void PushTokenManager::onFcmPushTokenFetcherDone(const PushToken &fcmPushToken)
{
    qDebug().noquote() << fcmPushToken.toString();
    m_pushTokens = PushTokens(m_pushTokens.apnsPushToken(), fcmPushToken);
}

void PushTokenManager::startFcmPushTokenFetcher()
{
    const CustomPushOptionsForAndroid custom =
        m_engine->serverPropertyEngine()->serverPushNotificationOptions().customPushOptionsForAndroid();
    FcmPushTokenFetcherSettings settings;
    settings.m_isNull = false;
    settings.m_projectId = custom.projectId();
    settings.m_privateKeyId = custom.privateKeyId();
    settings.m_privateKey = custom.privateKey();
    settings.m_clientEmail = custom.clientEmail();
    settings.m_tokenUri = QUrl(custom.tokenUri());
    auto *fetcher = new FcmPushTokenFetcher(settings, this);
    connect(fetcher, &FcmPushTokenFetcher::done, this, &PushTokenManager::onFcmPushTokenFetcherDone);
    fetcher->fetch();
}

} // namespace push_notification_sender_impl
