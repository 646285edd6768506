#pragma once
// A scripted stand-in for the Lightning/Spark payments SDK: tests set its answers and read back the
// calls it received. It keeps no funds and talks to nobody.

#include <lightning_sdk/lightning_sdk.h>

#include <QList>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace qv::test {

// A BOLT11-shaped invoice text (bech32, the amount in its human-readable part) that the
// application's invoice reader accepts; the data part is filler.
QString fakeBolt11Invoice(std::optional<std::uint64_t> amountMsat,
                          const QString& hrpPrefix = QStringLiteral("lnbc"));

class FakeLightningConnection final : public lightning_sdk::Connection {
public:
    // --- script ---
    // Answers of getLightningAddress, one per call; afterwards `address`.
    std::deque<std::optional<QString>> addressAnswers;
    std::optional<QString> address;
    QString addressDomain = QStringLiteral("pay.example");
    std::optional<lightning_sdk::SdkError> registerError;
    std::uint64_t balance = 0;
    std::optional<lightning_sdk::SdkError> balanceError;
    std::optional<lightning_sdk::SdkError> invoiceError;
    QString depositAddress;
    std::map<QString, lightning_sdk::ParsedInput> inputs;
    lightning_sdk::PreparedSend prepared;
    std::optional<lightning_sdk::SdkError> sendError;
    lightning_sdk::PreparedLnurlPay preparedLnurl;
    lightning_sdk::Payment sentPayment;
    QList<lightning_sdk::Payment> payments;

    // --- what the wallet did ---
    int getAddressCalls = 0;
    QStringList registeredNames;
    std::optional<QString> lastInvoiceDescription;
    std::optional<std::uint64_t> lastInvoiceAmount;
    std::optional<lightning_sdk::PrepareSendRequest> lastPrepare;
    std::optional<lightning_sdk::PrepareLnurlPayRequest> lastLnurlPrepare;
    int sendCalls = 0;
    std::optional<lightning_sdk::ConfirmationSpeed> lastSpeed;
    int lnurlPayCalls = 0;
    std::optional<lightning_sdk::ListPaymentsRequest> lastList;
    bool synced = false;
    bool disconnected = false;

    // Delivers an event to every current listener.
    void emitEvent(const lightning_sdk::Event& event);
    int listenerCount() const { return int(m_listeners.size()); }

    QCoro::Task<void> syncWallet() override;
    QCoro::Task<std::uint64_t> balanceSat() override;
    QCoro::Task<QString> receiveBolt11(QString description, std::optional<std::uint64_t> amountSat) override;
    QCoro::Task<QString> receiveBitcoinAddress() override;
    QCoro::Task<lightning_sdk::ParsedInput> parse(QString input) override;
    QCoro::Task<lightning_sdk::PreparedSend>
    prepareSendPayment(lightning_sdk::PrepareSendRequest request) override;
    QCoro::Task<lightning_sdk::Payment>
    sendPayment(lightning_sdk::PreparedSend prepared,
                std::optional<lightning_sdk::ConfirmationSpeed> speed) override;
    QCoro::Task<lightning_sdk::PreparedLnurlPay>
    prepareLnurlPay(lightning_sdk::PrepareLnurlPayRequest request) override;
    QCoro::Task<lightning_sdk::Payment> lnurlPay(lightning_sdk::PreparedLnurlPay prepared) override;
    QCoro::Task<QList<lightning_sdk::Payment>>
    listPayments(lightning_sdk::ListPaymentsRequest request) override;
    QCoro::Task<std::optional<QString>> getLightningAddress() override;
    QCoro::Task<QString> registerLightningAddress(QString username) override;
    QCoro::Task<void> disconnect() override;
    lightning_sdk::Subscription
    subscribeEvents(std::function<void(const lightning_sdk::Event&)> listener) override;

private:
    int m_nextListener = 0;
    std::map<int, std::function<void(const lightning_sdk::Event&)>> m_listeners;
};

class FakeLightningSdk final : public lightning_sdk::Sdk {
public:
    std::set<lightning_sdk::Network> served{lightning_sdk::Network::mainnet, lightning_sdk::Network::regtest};
    std::shared_ptr<FakeLightningConnection> connection = std::make_shared<FakeLightningConnection>();
    std::optional<lightning_sdk::SdkError> connectError;

    int initializeCalls = 0;
    std::optional<lightning_sdk::Config> lastConfig;
    std::optional<lightning_sdk::Seed> lastSeed;
    QString lastStorageDir;

    // Delivers a log entry (or a log-stream error) to every log subscriber.
    void log(const lightning_sdk::LogEntry& entry);
    void logError(const QString& error);

    void initialize() override { ++initializeCalls; }
    bool servesNetwork(lightning_sdk::Network network) const override { return served.count(network) > 0; }
    lightning_sdk::Config defaultConfig(lightning_sdk::Network network) const override;
    QCoro::Task<std::shared_ptr<lightning_sdk::Connection>>
    connect(lightning_sdk::Config config, lightning_sdk::Seed seed, QString storageDir) override;
    lightning_sdk::Subscription subscribeLogs(std::function<void(const lightning_sdk::LogEntry&)> onEntry,
                                              std::function<void(const QString&)> onError) override;

private:
    int m_nextLog = 0;
    std::map<int, std::pair<std::function<void(const lightning_sdk::LogEntry&)>,
                            std::function<void(const QString&)>>>
        m_logs;
};

} // namespace qv::test
