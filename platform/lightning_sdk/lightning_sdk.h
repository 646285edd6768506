#pragma once
// Stands in for the Lightning/Spark payments SDK; the SDK is not on this machine, so the application's
// implementation answers every connect with "not available" (a scripted fake serves the tests).
//
// What the wallet relies on: connect (configuration, seed, storage directory) and sync; an event
// stream of payment and deposit events; a log stream; the balance; receiving by invoice and by
// on-chain address; parsing inputs; preparing and sending payments and LNURL payments; listing
// payments; reading and registering a Lightning address; disconnecting; errors that tell network,
// generic and Spark failures apart.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace qv::lightning_sdk {

enum class Network { mainnet, testnet, signet, regtest };

struct Config {
    Network network = Network::mainnet;
    QString apiKey;
    // Largest fee rate paid to claim an on-chain deposit.
    std::uint64_t maxDepositClaimFeeSatPerVbyte = 0;
    QString lnurlDomain;
    // Prefer Spark transfers to Lightning where the payee supports both.
    bool preferSparkOverLightning = false;
};

struct Seed {
    // Entropy of the wallet's seed when known; takes precedence over the phrase.
    QByteArray entropy;
    QString mnemonic;
    QString passphrase;
};

class SdkError : public std::runtime_error {
public:
    enum class Kind { network, generic, spark, other };
    SdkError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}
    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    // Network trouble the wallet answers with an empty result instead of an error.
    bool isQuietNetworkTrouble() const {
        return m_kind == Kind::network ||
               (m_kind == Kind::spark &&
                (m_message.contains(QLatin1String("dns")) || m_message.contains(QLatin1String("TimedOut"))));
    }

private:
    Kind m_kind;
    QString m_message;
};

enum class PaymentType { send, receive };
enum class PaymentStatus { pending, completed, failed };
enum class PaymentMethod { lightning, spark, deposit, withdraw, unknown };

struct Payment {
    QString id;
    PaymentType type = PaymentType::send;
    PaymentStatus status = PaymentStatus::pending;
    PaymentMethod method = PaymentMethod::unknown;
    std::uint64_t amountSat = 0;
    std::uint64_t feesSat = 0;
    std::int64_t timestamp = 0; // seconds since the epoch
    // Set when the details are Lightning details that carry an HTLC preimage.
    std::optional<QString> htlcPreimage;
};

struct Deposit {
    QString txid;
    std::uint64_t amountSat = 0;
};

struct Event {
    enum class Kind {
        paymentPending,
        paymentSucceeded,
        paymentFailed,
        claimedDeposits,
        unclaimedDeposits,
        synced
    };
    Kind kind = Kind::synced;
    Payment payment;
    QList<Deposit> deposits;
};

struct LogEntry {
    QString level;
    QString line;
};

struct LnurlPayRequest {
    QString callback;
    std::uint64_t minSendableMsat = 0;
    std::uint64_t maxSendableMsat = 0;
    QString domain;
};

enum class InputKind { bolt11Invoice, lightningAddress, lnurlPay, bitcoinAddress, other };

struct ParsedInput {
    InputKind kind = InputKind::other;
    QString text;
    // A BOLT11 invoice: its amount and payment hash.
    std::optional<std::uint64_t> invoiceAmountMsat;
    QString paymentHash;
    // LNURL-pay, and the pay request of a Lightning address.
    LnurlPayRequest payRequest;
};

enum class FeePolicy { feesExcluded, feesIncluded };
enum class ConfirmationSpeed { fast, medium, slow };

struct FeeQuote {
    std::uint64_t userFeeSat = 0;
    std::uint64_t l1BroadcastFeeSat = 0;
};

struct PrepareSendRequest {
    QString destination;
    std::optional<std::uint64_t> amountSat;
    FeePolicy feePolicy = FeePolicy::feesExcluded;
};

struct PreparedSend {
    enum class Method { bolt11Invoice, bitcoinAddress, sparkAddress, sparkInvoice };
    Method method = Method::bolt11Invoice;
    std::uint64_t amountSat = 0;
    QString destination;
    // A BOLT11 payment.
    std::uint64_t lightningFeeSat = 0;
    std::optional<std::uint64_t> sparkTransferFeeSat;
    // A Bitcoin-address payment.
    FeeQuote fast;
    FeeQuote medium;
    FeeQuote slow;
};

struct PrepareLnurlPayRequest {
    std::uint64_t amountSat = 0;
    LnurlPayRequest payRequest;
    FeePolicy feePolicy = FeePolicy::feesExcluded;
    bool validateSuccessActionUrl = false;
};

struct PreparedLnurlPay {
    std::uint64_t amountSat = 0;
    std::uint64_t feeSat = 0;
    QString invoice;
    QString invoicePaymentHash;
};

struct ListPaymentsRequest {
    QList<PaymentType> typeFilter;
    bool bitcoinAssetOnly = true;
    std::optional<std::int64_t> fromTimestamp; // seconds
    int offset = 0;
    int limit = 50;
    bool sortAscending = false;
};

// A subscription; cancelled when destroyed or cancelled.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    ~Subscription() { cancel(); }
    void cancel() {
        if (auto c = std::exchange(m_cancel, {}))
            c();
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual QCoro::Task<void> syncWallet() = 0;
    virtual QCoro::Task<std::uint64_t> balanceSat() = 0;
    virtual QCoro::Task<QString> receiveBolt11(QString description,
                                               std::optional<std::uint64_t> amountSat) = 0;
    virtual QCoro::Task<QString> receiveBitcoinAddress() = 0;
    virtual QCoro::Task<ParsedInput> parse(QString input) = 0;
    virtual QCoro::Task<PreparedSend> prepareSendPayment(PrepareSendRequest request) = 0;
    virtual QCoro::Task<Payment> sendPayment(PreparedSend prepared,
                                             std::optional<ConfirmationSpeed> speed) = 0;
    virtual QCoro::Task<PreparedLnurlPay> prepareLnurlPay(PrepareLnurlPayRequest request) = 0;
    virtual QCoro::Task<Payment> lnurlPay(PreparedLnurlPay prepared) = 0;
    virtual QCoro::Task<QList<Payment>> listPayments(ListPaymentsRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> getLightningAddress() = 0;
    virtual QCoro::Task<QString> registerLightningAddress(QString username) = 0;
    virtual QCoro::Task<void> disconnect() = 0;
    // Events arrive on the thread that subscribed.
    virtual Subscription subscribeEvents(std::function<void(const Event&)> listener) = 0;
};

class Sdk {
public:
    virtual ~Sdk() = default;
    // Once per process, before the first connect.
    virtual void initialize() = 0;
    virtual bool servesNetwork(Network network) const = 0;
    virtual Config defaultConfig(Network network) const = 0;
    // SdkError on failure.
    virtual QCoro::Task<std::shared_ptr<Connection>> connect(Config config, Seed seed,
                                                             QString storageDir) = 0;
    virtual Subscription subscribeLogs(std::function<void(const LogEntry&)> onEntry,
                                       std::function<void(const QString&)> onError) = 0;
};

// The application's SDK: on this machine it serves no network and every connect fails.
std::shared_ptr<Sdk> applicationSdk();

} // namespace qv::lightning_sdk
