#include "wallets/zcash/pending_zcash_transaction.h"

#include "core/qova_exception.h"
#include "core/transaction_exceptions.h"
#include "core_services/print_v.h"
#include "wallets/zcash/zcash_autoshield_list.h"

#include <QByteArray>
#include <QRegularExpression>

#include <limits>

namespace qv::zcashwallet {

namespace {

namespace api = zenvik::api;

constexpr std::uint64_t kAutomaticFee = 10000;
constexpr std::uint8_t kOrchardPools = 4;
constexpr std::uint8_t kIronwoodPools = 8;
const QString kShortBefore = QStringLiteral("Not enough funds, ");
const QString kShortAfter = QStringLiteral(" more ZEC required");

// The node's answer is not a transaction id: the answer is the message, "unknown error" when empty.
class ZcashBroadcastRefused final : public TransactionCommitFailed {
public:
    explicit ZcashBroadcastRefused(const QString& answer)
        : TransactionCommitFailed(ExactMessage{answer.isEmpty() ? QStringLiteral("unknown error") : answer},
                                  answer.isEmpty() ? std::nullopt : std::optional<QString>(answer)) {}
};

BigInt pow10(int n) {
    BigInt v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

// Amounts cross the bridge as zatoshis: an amount given with other decimals is brought to 8 exactly.
BigInt zatoshis(const Money& money) {
    const int decimals = money.decimals();
    if (decimals == 8)
        return money.amount();
    if (decimals < 8)
        return money.amount() * pow10(8 - decimals);
    const BigInt scale = pow10(decimals - 8);
    if (money.amount() % scale != 0)
        throw QovaException(QStringLiteral("A Zcash amount has at most 8 decimal places"));
    return money.amount() / scale;
}

std::uint64_t toWire(const BigInt& amount) {
    if (amount < 0)
        throw QovaException(QStringLiteral("A Zcash amount must not be negative"));
    if (amount > BigInt(std::numeric_limits<std::uint64_t>::max()))
        throw QovaException(QStringLiteral("A Zcash amount is too large"));
    return amount.convert_to<std::uint64_t>();
}

bool anySendAll(const ZcashTransactionCredentials& credentials) {
    for (const OutputInfo& output : credentials.outputs)
        if (output.sendAll)
            return true;
    return false;
}

BigInt sumOfOutputs(const ZcashTransactionCredentials& credentials) {
    BigInt sum = 0;
    for (const OutputInfo& output : credentials.outputs)
        sum += zatoshis(output.cryptoAmount);
    return sum;
}

} // namespace

std::vector<std::uint8_t> zecBase() {
    return std::vector<std::uint8_t>(32, 0);
}

void ZcashPaymentWallet::useBridge() {
    isIronwoodActive = [](zenvik::Coin c) { return api::network::isIronwoodActive(std::move(c)); };
    prepare = [](std::vector<zenvik::Recipient> recipients, zenvik::PaymentOptions options, zenvik::Coin c) {
        return api::pay::prepare(std::move(recipients), std::move(options), std::move(c));
    };
    toPlan = [](zenvik::PcztPackage package, zenvik::Coin c) {
        return api::pay::toPlan(std::move(package), std::move(c));
    };
    signTransaction = [](zenvik::PcztPackage package, zenvik::Coin c) {
        return api::pay::signTransaction(std::move(package), std::move(c));
    };
    extractTransaction = [](zenvik::PcztPackage package) {
        return api::pay::extractTransaction(std::move(package));
    };
    getCurrentHeight = [](zenvik::Coin c) { return api::network::getCurrentHeight(std::move(c)); };
    broadcastTransaction = [](std::uint32_t height, std::vector<std::uint8_t> tx, zenvik::Coin c) {
        return api::pay::broadcastTransaction(height, std::move(tx), std::move(c));
    };
}

// --- the pending payment ---

PendingZcashTransaction::PendingZcashTransaction(
    std::shared_ptr<const ZcashPaymentWallet> wallet,
    std::shared_ptr<const ZcashTransactionCredentials> credentials, zenvik::PcztPackage package, Money fee,
    Money balance, std::uint64_t tryReduceFeeAmount)
    : m_wallet(std::move(wallet)), m_credentials(std::move(credentials)), m_package(std::move(package)),
      m_fee(std::move(fee)), m_balance(std::move(balance)), m_tryReduceFeeAmount(tryReduceFeeAmount) {}

Money PendingZcashTransaction::amount() const {
    if (anySendAll(*m_credentials)) {
        // The recipients pay the fee: what they get is every output as it was planned (a send-all one
        // shrunk by a retry) less the fee. The whole balance less the fee would overstate a payment whose
        // retry shrank it for funds the engine could not spend.
        BigInt sent = -zatoshis(m_fee);
        for (const OutputInfo& output : m_credentials->outputs)
            sent += output.sendAll ? zatoshis(m_balance) - BigInt(m_tryReduceFeeAmount)
                                   : zatoshis(output.cryptoAmount);
        return Money::fromInt(sent < 0 ? BigInt(0) : sent, m_balance.currency());
    }
    return Money::fromInt(sumOfOutputs(*m_credentials), m_balance.currency());
}

QCoro::Task<void> PendingZcashTransaction::commit() {
    const std::shared_ptr<const ZcashPaymentWallet> wallet = m_wallet;
    const zenvik::PcztPackage package = m_package;
    std::string answer;
    std::vector<std::uint8_t> raw;
    // Every task is made in a statement of its own before it is awaited: g++ 12 may destroy the temporaries
    // of an expression that awaits twice.
    std::function<QCoro::Task<void>(zenvik::Coin)> section = [wallet, package, &answer,
                                                              &raw](zenvik::Coin coin) -> QCoro::Task<void> {
        auto sign = wallet->signTransaction(package, coin);
        const zenvik::PcztPackage signedPackage = co_await std::move(sign);
        auto extract = wallet->extractTransaction(signedPackage);
        raw = co_await std::move(extract);
        auto height = wallet->getCurrentHeight(coin);
        const std::uint32_t tip = co_await std::move(height);
        auto broadcast = wallet->broadcastTransaction(tip, raw, coin);
        answer = co_await std::move(broadcast);
        printV(QStringLiteral("result: ") + QString::fromStdString(answer));
    };
    auto run = wallet->runWithCoin(std::move(section));
    co_await std::move(run);

    const QString text = QString::fromStdString(answer);
    const QString id = ZcashAutoshieldList::normalizeTxId(text);
    if (id.size() != 64)
        throw ZcashBroadcastRefused(text);
    m_id = id;
    m_hex = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size())).toHex());
    wallet->rememberPendingOutgoingAmount(id, amount());

    auto history = wallet->updateTransactions();
    co_await std::move(history);
    auto balanceRefresh = wallet->updateBalance();
    co_await std::move(balanceRefresh);
}

QCoro::Task<QMap<QString, QString>> PendingZcashTransaction::commitUR() {
    throw UnimplementedError(QStringLiteral("UR not supported for Zcash"));
    co_return QMap<QString, QString>();
}

// --- planning ---

qint64 ZcashPayment::internalCalculateEstimatedFee(const TransactionPriority& priority) {
    if (dynamic_cast<const MoneroTransactionPriority*>(&priority) == nullptr)
        return 10000;
    const int raw = priority.raw();
    if (raw == MoneroTransactionPriority::medium().raw())
        return 20000;
    if (raw == MoneroTransactionPriority::fast().raw())
        return 40000;
    if (raw == MoneroTransactionPriority::fastest().raw())
        return 100000;
    return 10000; // Automatic, Slow and anything else
}

std::optional<std::uint64_t> ZcashPayment::shortfallOf(const QString& error) {
    const qsizetype begin = error.indexOf(kShortBefore);
    if (begin < 0)
        return std::nullopt;
    const qsizetype start = begin + kShortBefore.size();
    const qsizetype end = error.indexOf(kShortAfter, start);
    if (end < 0)
        return std::nullopt;
    // Read as written, digit by digit: through a double, 0.00000007 ZEC came out as 8 zatoshis.
    static const QRegularExpression decimal(QStringLiteral("^([0-9]{1,10})(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch match = decimal.match(error.mid(start, end - start));
    if (!match.hasMatch())
        return std::nullopt;
    const QString fraction = match.captured(2);
    std::uint64_t zatoshis = match.captured(1).toULongLong() * 100000000u +
                             fraction.left(8).leftJustified(8, QLatin1Char('0')).toULongLong();
    // A shortfall below a zatoshi still needs a whole one more.
    for (qsizetype i = 8; i < fraction.size(); ++i) {
        if (fraction[i] != QLatin1Char('0')) {
            ++zatoshis;
            break;
        }
    }
    // A shrink that is not a positive amount could not make the payment fit.
    if (zatoshis == 0)
        return std::nullopt;
    return zatoshis;
}

Money ZcashPayment::_feeFromTxPlan(const ZcashPaymentWallet& wallet, const zenvik::PcztPackage& package,
                                   std::uint64_t tryReduceFeeAmount, const zenvik::Coin& coin) {
    try {
        const zenvik::TxPlan plan = wallet.toPlan(package, coin);
        return Money::fromInt(BigInt(plan.fee), wallet.currency);
    } catch (const std::exception& e) {
        printV(QStringLiteral("The fee of the Zcash payment plan could not be read: ") +
               QString::fromUtf8(e.what()));
    }
    return Money::fromInt(BigInt(tryReduceFeeAmount != 0 ? tryReduceFeeAmount : kAutomaticFee),
                          wallet.currency);
}

QCoro::Task<std::shared_ptr<PendingZcashTransaction>>
ZcashPayment::_createTransaction(std::shared_ptr<const ZcashPaymentWallet> wallet,
                                 std::shared_ptr<const ZcashTransactionCredentials> credentials,
                                 std::uint64_t tryReduceFeeAmount) {
    auto refresh = wallet->updateBalance();
    co_await std::move(refresh);
    const std::optional<Money> available = wallet->available();
    const Money balance = available ? *available : Money::zero(wallet->currency);
    const BigInt balanceZat = zatoshis(balance);

    std::vector<zenvik::Recipient> recipients;
    for (const OutputInfo& output : credentials->outputs) {
        zenvik::Recipient recipient;
        const QString address =
            output.isParsedAddress && output.extractedAddress ? *output.extractedAddress : output.address;
        recipient.address = address.toStdString();
        recipient.amount =
            toWire(output.sendAll ? balanceZat - BigInt(tryReduceFeeAmount) : zatoshis(output.cryptoAmount));
        if (output.memo)
            recipient.memo = output.memo->toStdString();
        recipient.asset = zecBase();
        recipients.push_back(std::move(recipient));
    }
    const bool recipientPaysFee = anySendAll(*credentials) || sumOfOutputs(*credentials) == balanceZat;

    std::optional<zenvik::PcztPackage> package;
    std::optional<Money> fee;
    std::exception_ptr failure;
    std::function<QCoro::Task<void>(zenvik::Coin)> section = [wallet, recipients, recipientPaysFee,
                                                              tryReduceFeeAmount, &package,
                                                              &fee](zenvik::Coin coin) -> QCoro::Task<void> {
        auto ironwood = wallet->isIronwoodActive(coin);
        const bool active = co_await std::move(ironwood);
        zenvik::PaymentOptions options;
        options.srcPools = active ? kIronwoodPools : kOrchardPools;
        options.recipientPaysFee = recipientPaysFee;
        options.migration = false;
        options.mode = 0;
        auto plan = wallet->prepare(recipients, options, coin);
        package = co_await std::move(plan);
        fee = _feeFromTxPlan(*wallet, *package, tryReduceFeeAmount, coin);
    };
    try {
        auto run = wallet->runWithCoin(std::move(section));
        co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::make_shared<PendingZcashTransaction>(wallet, credentials, std::move(*package),
                                                            std::move(*fee), balance, tryReduceFeeAmount);

    if (tryReduceFeeAmount == 0) {
        if (const std::optional<std::uint64_t> shortfall = shortfallOf(describeError(failure))) {
            // A send-all output cannot shrink below nothing; the engine's first answer stands then.
            if (!anySendAll(*credentials) || balanceZat > BigInt(*shortfall)) {
                auto retry = _createTransaction(wallet, credentials, *shortfall);
                co_return co_await std::move(retry);
            }
        }
    }
    std::rethrow_exception(failure);
}

} // namespace qv::zcashwallet
