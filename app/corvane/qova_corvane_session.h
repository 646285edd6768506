#pragma once
// The application's session of one visit of the product's chain features: one EVM wallet, its address and
// BNB Smart Chain. Node calls go through the wallet's own node connection, sends are signed by the wallet
// after the user's review and guarded by one saved pending transaction per address, and requests to the
// DEX backend follow the privacy settings. Every step re-checks that the page, wallet, chain and address
// are still the visit's, so nothing is sent or shown for another wallet. It never keeps a private key:
// signing reads it into a wiping buffer for one signature.

#include "corvane/corvane_session.h"
#include "corvane/corvane_timing.h"
#include "corvane/dex_typed.h"

#include "core_services/http_request_client.h"
#include "core_services/qova_tor_instance.h"

#include <QLocale>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace qvprefs {
class Preferences;
}

namespace qv {

class AppStore;
class DashboardViewModel;
class EVM;
class SettingsStore;
class WalletBase;

// The page a session works for, as its route's builder binds it.
struct CorvanePage {
    QPointer<QObject> page;             // mounted while it lives
    std::function<bool()> isRouteOnTop; // the navigator's answer for the page's route
    QLocale locale;                     // the language of the page's dialogs
};

// The send dialog's texts; the answer is true for "Send".
struct CorvaneSendDialog {
    QString title;
    QString text;
    QString cancel;
    QString send;
};

struct QovaCorvaneSessionServices {
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<SettingsStore> settingsStore;
    std::shared_ptr<qvprefs::Preferences> preferences;
    // The EVM proxy; null: the coin is not built in.
    EVM* evm = nullptr;
    // Asked before a hardware wallet signs; none: such a wallet cannot send here.
    std::function<QCoro::Task<bool>()> requireHardwareWalletConnection;
    // Shows the send dialog on the page.
    std::function<QCoro::Task<bool>(CorvaneSendDialog)> confirm;
    CorvaneTiming timing = CorvaneTiming::system();
    // The backend's HTTP client and the built-in Tor; none: the application's ProxyWrapper and Tor.
    std::function<std::unique_ptr<HttpRequestClient>()> httpClient;
    std::function<QovaTorInstancePtr()> tor;
    // Unix seconds of the wall clock, for the deadlines of signed messages; none: the system clock.
    std::function<qint64()> unixNow;
};

class QovaCorvaneSession : public CorvaneSession, public std::enable_shared_from_this<QovaCorvaneSession> {
public:
    // `wallet` is the EVM wallet the visit acts for (the current one when it is opened).
    static std::shared_ptr<QovaCorvaneSession> create(QovaCorvaneSessionServices services,
                                                      std::shared_ptr<WalletBase> wallet);
    // The dashboard's current wallet, app store, settings and preferences; the global EVM proxy.
    static std::shared_ptr<QovaCorvaneSession> create(DashboardViewModel& model,
                                                      QovaCorvaneSessionServices services);

    const std::shared_ptr<WalletBase>& wallet() const { return m_wallet; }
    void setContext(CorvanePage page) { m_page = std::move(page); }
    // Runs after the pending record is saved and before the broadcast, for one send.
    void setOnBroadcast(std::function<QCoro::Task<void>(QString hash)> onBroadcast) {
        m_onBroadcast = std::move(onBroadcast);
    }

    QString maker() const override { return m_maker; }
    QCoro::Task<QJsonValue> rpc(QString method, QJsonArray params) override;
    void assertCurrent() override;
    QCoro::Task<std::optional<QString>> pendingHash() override;
    QCoro::Task<void> clearPending() override;
    QCoro::Task<QString> send(CorvaneCall call) override;
    QCoro::Task<QJsonObject> dexRequest(QString method, QString path,
                                        std::optional<QMap<QString, QString>> query,
                                        std::optional<QJsonObject> body) override;

    // "corvane.v7.pending.56.<address in lower case>".
    QString pendingKey() const;

    // The DEX's off-chain authorisations, signed with the wallet's own key only after the request is
    // rebuilt with the builders that made it and its JSON text compared: limit orders, their
    // cancellations and range sell orders; TWAP plans; the TWAP keeper's gas message, whose keeper is
    // read from the TWAP contract. A hardware wallet cannot sign them. Signatures are 132 characters.
    QCoro::Task<QString> signDex(DexJson typedData);
    QCoro::Task<QString> signTwap(DexJson typedData);
    QCoro::Task<QString> signTwapGas(QJsonObject message, QString keeper);

private:
    QovaCorvaneSession(QovaCorvaneSessionServices services, std::shared_ptr<WalletBase> wallet);
    bool pageMountedOnTop() const;
    // Removes the record without reporting a failure: the caller's own failure is the one that counts.
    void dropPending() noexcept;
    QCoro::Task<void> preflight(CorvaneCall call);
    QCoro::Task<bool> nodeKnows(QString hash);
    bool softwareSignerOnTop() const;
    QString signedDex(const DexJson& typedData);
    QString signedTwap(const DexJson& typedData);
    // The step-2 checks of a gas message; the keeper is checked after them.
    void checkGasRequest(const QJsonObject& message) const;
    QString signedGas(const QJsonObject& message, const QString& keeper);
    // The wallet's key in a wiping buffer for this one signature.
    QString signDigest(const qvcommon::Hash256& digest);

    QovaCorvaneSessionServices m_services;
    std::shared_ptr<WalletBase> m_wallet;
    QString m_maker;
    CorvanePage m_page;
    std::function<QCoro::Task<void>(QString)> m_onBroadcast;
};

} // namespace qv
