#pragma once
// The app's one Trezor Connect: opens each request as a deep link through the platform's browser and
// completes it when its callback link comes back, reports a failure, cannot be read, runs past the time
// limit or is cancelled; in every case its entry goes.

#include "core/link_opener.h"
#include "core_services/hardware/trezor_connect.h"
#include "hardware/trezor_connect/trezor_connect_links.h"

#include <qvreactive/scheduler.h>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace qv::trezorconnect {

struct TrezorConnectSettings {
    TrezorConnectEnvironment environment = TrezorConnectEnvironment::production;
    TrezorConnectEndpoints endpoints;
    QString callbackUri = trezorConnectCallbackUri();
    QString appName = QStringLiteral("Corvane Wallet");
    // How long a request waits for its callback link.
    std::chrono::milliseconds timeLimit = std::chrono::minutes(10);
};

class TrezorConnectClient : public TrezorConnect {
public:
    // Runs with the callback link; what it throws fails the request.
    using Handler = std::function<void(const QUrl& link)>;
    // Ends a request that will get no link: time limit, cancellation, a handler that threw.
    using Failure = std::function<void(std::exception_ptr error)>;
    using Clock = std::function<qint64()>; // milliseconds since the Unix epoch

    TrezorConnectClient(TrezorConnectSettings settings, UrlOpener opener, reactive::Scheduler* scheduler,
                        Clock clock = {});
    ~TrezorConnectClient() override;

    // Stores the handler under a new id (the time in milliseconds, raised past the last id given so
    // that two requests in one millisecond differ) and returns it.
    QString registerCallback(Handler handler, Failure failure = {});
    QString getDeeplink(const QString& method, const QByteArray& paramsJson, const QString& callback) const;
    // Registers the handler and opens the deep link; the launcher's answer. `id` receives the id.
    bool launchDeeplink(Handler handler, const QString& method, const QByteArray& paramsJson,
                        Failure failure = {}, QString* id = nullptr);

    QCoro::Task<std::optional<QJsonValue>> request(QString method, QJsonObject params) override;
    QCoro::Task<std::optional<QJsonValue>> requestJson(QString method, QByteArray paramsJson) override;
    bool deliverCallback(const QString& id, const QUrl& link) override;

    // Ends the request waiting under `id` (or every waiting one) with a cancellation error.
    void cancel(const QString& id);
    void cancelAll();
    QStringList waitingIds() const;

    const TrezorConnectSettings& settings() const { return m_settings; }

private:
    struct Entry {
        Handler handler;
        Failure failure;
    };
    void fail(const QString& id, std::exception_ptr error);

    TrezorConnectSettings m_settings;
    UrlOpener m_opener;
    reactive::Scheduler* m_scheduler;
    Clock m_clock;
    qint64 m_lastId = 0;
    std::map<QString, Entry> m_callbacks;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace qv::trezorconnect
