#include "wallets/bitcoin/lightning/lightning_wallet.h"

#include "core/qova_exception.h"
#include "core/transaction_exceptions.h"
#include "core_services/lnurl.h"
#include "core_services/print_v.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {
namespace {

using namespace lightning_sdk;

const QString kInvoiceDescription = QStringLiteral("Send to Corvane Wallet");
constexpr int kAddressAttempts = 10;
constexpr std::chrono::milliseconds kAddressPause{500};
constexpr std::uint64_t kMaxDepositClaimFeeSatPerVbyte = 5;
constexpr int kHistoryLimit = 50;

Money sats(std::uint64_t value) {
    return lightningSats(BigInt(value));
}

std::optional<lightning_sdk::Network> sdkNetworkOf(const btc::Network* network) {
    if (!network || network->coin != btc::Coin::bitcoin)
        return std::nullopt;
    if (network->name == btc::bitcoinMainnet().name)
        return lightning_sdk::Network::mainnet;
    if (network->name == btc::bitcoinRegtest().name)
        return lightning_sdk::Network::regtest;
    return lightning_sdk::Network::testnet;
}

// Bits of the process that exist once: the SDK's set-up and its shared log stream.
struct ProcessState {
    bool sdkInitialised = false;
};
ProcessState& processState() {
    static ProcessState state;
    return state;
}

} // namespace

LightningWallet::LightningWallet(LightningWalletParams params)
    : m_params(std::move(params)), m_cachedAddress(m_params.cachedAddress) {
    if (!m_params.sdk)
        m_params.sdk = applicationSdk();
    if (!m_params.sleep)
        m_params.sleep = [](std::chrono::milliseconds ms) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(ms);
        };
}

LightningWallet::~LightningWallet() = default;

lightning_sdk::Connection& LightningWallet::connection() const {
    if (!m_connection)
        throw QovaException(QStringLiteral("The Lightning wallet is not connected"));
    return *m_connection;
}

void LightningWallet::appendLog(const QString& text) {
    if (m_logPath.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_logPath).absolutePath());
    QFile file(m_logPath);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw QovaException(file.errorString());
}

QCoro::Task<bool> LightningWallet::init(QString walletDirectory) {
    try {
        const auto network = sdkNetworkOf(m_params.network);
        if (!network || !m_params.sdk->servesNetwork(*network))
            throw QovaException(QStringLiteral("The Lightning SDK does not serve this wallet's network"));
        if (!processState().sdkInitialised) {
            m_params.sdk->initialize();
            processState().sdkInitialised = true;
        }
        Seed seed;
        if (m_params.seedBytes)
            seed.entropy = *m_params.seedBytes;
        else {
            seed.mnemonic = m_params.mnemonic;
            seed.passphrase = m_params.passphrase;
        }
        Config config = m_params.sdk->defaultConfig(*network);
        config.apiKey = m_params.apiKey;
        config.maxDepositClaimFeeSatPerVbyte = kMaxDepositClaimFeeSatPerVbyte;
        config.lnurlDomain = m_params.addressDomain;
        config.preferSparkOverLightning = true;
        m_connection = co_await m_params.sdk->connect(
            config, seed, QDir(walletDirectory).filePath(QStringLiteral("spark")));

        m_logPath = QDir(walletDirectory).filePath(QStringLiteral("lightning.log"));
        try {
            QFile(m_logPath).open(QIODevice::Append | QIODevice::WriteOnly);
            m_logs = m_params.sdk->subscribeLogs(
                [this](const LogEntry& entry) {
                    try {
                        appendLog(QStringLiteral("[") + entry.level + QStringLiteral("] ") + entry.line +
                                  QLatin1Char('\n'));
                    } catch (const std::exception& e) {
                        printV(QStringLiteral("Failed to write to log: ") + QString::fromUtf8(e.what()));
                    }
                },
                [this](const QString& error) {
                    try {
                        appendLog(QStringLiteral("[ERROR] ") + error + QLatin1Char('\n'));
                    } catch (const std::exception& e) {
                        printV(QStringLiteral("Failed to write error to log: ") +
                               QString::fromUtf8(e.what()));
                    }
                });
        } catch (const std::exception& e) {
            printV(QStringLiteral("Failed to set up the lightning log: ") + QString::fromUtf8(e.what()));
        }
        co_await m_connection->syncWallet();
        co_return true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Lightning init failed: ") + QString::fromUtf8(e.what()));
    }
    m_connection.reset();
    co_return false;
}

QCoro::Task<std::optional<QString>> LightningWallet::getAddress() {
    for (int attempt = 0; attempt < kAddressAttempts; ++attempt) {
        try {
            if (m_connection) {
                const auto address = co_await m_connection->getLightningAddress();
                if (address) {
                    m_cachedAddress = *address;
                    co_return address;
                }
            }
        } catch (const std::exception& e) {
            printV(QStringLiteral("Lightning address attempt failed: ") + QString::fromUtf8(e.what()));
        }
        co_await m_params.sleep(kAddressPause);
    }
    // A copy: co_return of a member would move it out.
    co_return std::optional<QString>(m_cachedAddress);
}

QCoro::Task<QString> LightningWallet::registerAddress(QString username) {
    const QString address = co_await connection().registerLightningAddress(username);
    m_cachedAddress = address;
    co_return address;
}

QCoro::Task<std::optional<QString>> LightningWallet::getBolt11Invoice(std::uint64_t amountSat) {
    try {
        co_return co_await connection().receiveBolt11(kInvoiceDescription, amountSat);
    } catch (const SdkError& e) {
        if (!e.isQuietNetworkTrouble())
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<QString> LightningWallet::getDepositAddress() {
    co_return co_await connection().receiveBitcoinAddress();
}

QCoro::Task<Money> LightningWallet::getBalance() {
    auto& conn = connection();
    try {
        co_return sats(co_await conn.balanceSat());
    } catch (const SdkError& e) {
        if (e.kind() != SdkError::Kind::generic && e.kind() != SdkError::Kind::network)
            throw;
    }
    co_return sats(0);
}

LightningTransactionPtr LightningWallet::transactionOf(const Payment& payment) {
    auto info = std::make_shared<TransactionInfo>();
    info->setId(payment.id);
    info->setAmount(sats(payment.amountSat));
    info->setFee(sats(payment.feesSat));
    const bool pending = payment.status == PaymentStatus::pending;
    info->setConfirmations(pending ? 0 : 10);
    info->setDate(QDateTime::fromSecsSinceEpoch(payment.timestamp));
    info->setDirection(payment.type == PaymentType::receive || payment.method == PaymentMethod::deposit
                           ? TransactionDirection::incoming
                           : TransactionDirection::outgoing);
    info->setIsPending(pending);
    info->additionalInfo().insert(QStringLiteral("isLightning"), true);
    if (payment.htlcPreimage)
        info->additionalInfo().insert(QStringLiteral("preimage"), *payment.htlcPreimage);
    return info;
}

LightningTransactionPtr LightningWallet::depositOf(const Deposit& deposit) {
    auto info = std::make_shared<TransactionInfo>();
    info->setId(deposit.txid);
    info->setAmount(sats(deposit.amountSat));
    info->setFee(sats(0));
    info->setConfirmations(0);
    info->setDate(QDateTime::currentDateTime());
    info->setDirection(TransactionDirection::incoming);
    info->setIsPending(true);
    info->additionalInfo().insert(QStringLiteral("isLightning"), true);
    info->additionalInfo().insert(QStringLiteral("isSparkDeposit"), true);
    return info;
}

QCoro::Task<std::map<QString, LightningTransactionPtr>>
LightningWallet::getTransactionHistory(std::optional<QDateTime> since) {
    ListPaymentsRequest request;
    request.typeFilter = {PaymentType::send, PaymentType::receive};
    request.bitcoinAssetOnly = true;
    if (since)
        request.fromTimestamp = std::llround(double(since->toMSecsSinceEpoch()) / 1000.0);
    request.offset = 0;
    request.limit = kHistoryLimit;
    request.sortAscending = false;
    const auto payments = co_await connection().listPayments(request);
    std::map<QString, LightningTransactionPtr> out;
    for (const auto& payment : payments)
        out[payment.id] = transactionOf(payment);
    co_return out;
}

QCoro::Task<bool> LightningWallet::isCompatible(QString destination) {
    try {
        const auto input = co_await connection().parse(destination);
        co_return input.kind == InputKind::bolt11Invoice || input.kind == InputKind::lightningAddress ||
            input.kind == InputKind::lnurlPay;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<std::shared_ptr<PendingLightningTransaction>>
LightningWallet::createTransaction(QString destination, std::optional<std::uint64_t> amountSat,
                                   QString priorityTitle, bool sendAll) {
    auto conn = m_connection;
    if (!conn)
        throw QovaException(QStringLiteral("The Lightning wallet is not connected"));
    const ParsedInput input = co_await conn->parse(destination);
    const FeePolicy policy = sendAll ? FeePolicy::feesIncluded : FeePolicy::feesExcluded;

    switch (input.kind) {
    case InputKind::lnurlPay:
    case InputKind::lightningAddress: {
        if (!amountSat)
            throw ArgumentException(QStringLiteral("An amount is required to pay this destination"));
        PrepareLnurlPayRequest request;
        request.amountSat = *amountSat;
        request.payRequest = input.payRequest;
        request.feePolicy = policy;
        request.validateSuccessActionUrl = true;
        const PreparedLnurlPay prepared = co_await conn->prepareLnurlPay(request);
        co_return std::make_shared<PendingLightningTransaction>(
            sats(prepared.amountSat), sats(prepared.feeSat), prepared.invoicePaymentHash,
            [conn, prepared]() -> QCoro::Task<QString> {
                const Payment payment = co_await conn->lnurlPay(prepared);
                printV(QStringLiteral("Lightning payment status: %1").arg(int(payment.status)));
                co_return payment.id;
            });
    }
    case InputKind::bolt11Invoice: {
        PrepareSendRequest request{input.text.isEmpty() ? destination : input.text, amountSat, policy};
        const PreparedSend prepared = co_await conn->prepareSendPayment(request);
        if (prepared.method != PreparedSend::Method::bolt11Invoice)
            break;
        const std::uint64_t fee = prepared.lightningFeeSat + prepared.sparkTransferFeeSat.value_or(0);
        // Whole satoshis: an invoice's millisatoshis round half away from zero.
        const std::uint64_t amount =
            amountSat ? *amountSat : (input.invoiceAmountMsat.value_or(0) + 500) / 1000;
        co_return std::make_shared<PendingLightningTransaction>(
            sats(amount), sats(fee), input.paymentHash, [conn, prepared]() -> QCoro::Task<QString> {
                std::optional<Payment> payment;
                std::optional<QString> alreadyPaid;
                try {
                    payment = co_await conn->sendPayment(prepared, std::nullopt);
                } catch (const SdkError& e) {
                    if (e.kind() != SdkError::Kind::spark ||
                        !e.message().contains(QLatin1String("AlreadyExists")))
                        throw;
                    alreadyPaid = e.message();
                }
                if (alreadyPaid)
                    throw TransactionSendingException(QStringLiteral("Invoice already paid"));
                printV(QStringLiteral("Lightning payment status: %1").arg(int(payment->status)));
                co_return payment->id;
            });
    }
    case InputKind::bitcoinAddress: {
        PrepareSendRequest request{destination, amountSat, policy};
        const PreparedSend prepared = co_await conn->prepareSendPayment(request);
        if (prepared.method != PreparedSend::Method::bitcoinAddress)
            break;
        ConfirmationSpeed speed = ConfirmationSpeed::slow;
        const FeeQuote* quote = &prepared.slow;
        if (priorityTitle == QLatin1String("Fast")) {
            speed = ConfirmationSpeed::fast;
            quote = &prepared.fast;
        } else if (priorityTitle == QLatin1String("Medium")) {
            speed = ConfirmationSpeed::medium;
            quote = &prepared.medium;
        }
        co_return std::make_shared<PendingLightningTransaction>(
            sats(prepared.amountSat), sats(quote->userFeeSat + quote->l1BroadcastFeeSat), QString(),
            [conn, prepared, speed]() -> QCoro::Task<QString> {
                const Payment payment = co_await conn->sendPayment(prepared, speed);
                co_return payment.id;
            });
    }
    case InputKind::other:
        break;
    }
    throw UnimplementedError(QStringLiteral("This destination is not supported by the Lightning wallet"));
}

void LightningWallet::setEventListener(EventListener listener) {
    m_events = connection().subscribeEvents([listener = std::move(listener)](const Event& event) {
        switch (event.kind) {
        case Event::Kind::paymentPending:
        case Event::Kind::paymentSucceeded:
            if (listener.onPayment)
                listener.onPayment(transactionOf(event.payment));
            break;
        case Event::Kind::claimedDeposits: {
            if (listener.onBalanceChange)
                listener.onBalanceChange();
            QList<LightningTransactionPtr> deposits;
            for (const auto& d : event.deposits)
                deposits << depositOf(d);
            if (listener.onClaimedDeposits)
                listener.onClaimedDeposits(deposits);
            break;
        }
        case Event::Kind::unclaimedDeposits: {
            std::map<QString, LightningTransactionPtr> deposits;
            for (const auto& d : event.deposits)
                deposits[d.txid] = depositOf(d);
            if (listener.onUnclaimedDeposits)
                listener.onUnclaimedDeposits(deposits);
            break;
        }
        default:
            break;
        }
    });
}

QCoro::Task<void> LightningWallet::close() {
    m_events.cancel();
    if (auto conn = std::exchange(m_connection, nullptr)) {
        try {
            co_await conn->disconnect();
        } catch (const std::exception& e) {
            printV(QStringLiteral("Lightning disconnect: ") + QString::fromUtf8(e.what()));
        }
    }
    m_logs.cancel();
}

} // namespace qv
