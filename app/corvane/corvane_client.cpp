#include "corvane/corvane_client.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"

namespace qv {

namespace {

constexpr std::chrono::seconds kRpcLimit{30};
constexpr std::chrono::seconds kReceiptPoll{3};

QJsonObject withFrom(QJsonObject object, const QString& from) {
    object.insert(QStringLiteral("from"), from);
    return object;
}

QJsonObject callObject(const QString& to, const QString& data) {
    return QJsonObject{{QStringLiteral("to"), to}, {QStringLiteral("data"), data}};
}

} // namespace

void rejectRetiredCorvaneCall(const CorvaneCall& call) {
    QStringList retired;
    for (const QString& address : CorvaneConfig::current().retired)
        retired << address.toLower();
    const QString data = call.data.toLower();
    const bool retiredTarget = retired.contains(call.to.toLower());
    // The spender is the low 20 bytes of the approval's first word: characters 34 to 73.
    const bool retiredSpender = data.startsWith(QLatin1String("0x095ea7b3")) && data.size() > 73 &&
                                retired.contains(QStringLiteral("0x") + data.mid(34, 40));
    if (retiredTarget || retiredSpender)
        throw CorvaneException(
            QStringLiteral("This operation targets retired Corvane contracts. Review it again in v10."));
}

CorvaneClient::CorvaneClient(std::shared_ptr<CorvaneSession> session, CorvaneTiming timing)
    : m_session(std::move(session)), m_timing(std::move(timing)) {}

QString CorvaneClient::programme() {
    const QString address = CorvaneConfig::current().programme;
    if (address.isEmpty())
        throw CorvaneException(QStringLiteral("Select BNB Smart Chain (BSC)."));
    return address;
}

CorvaneCall CorvaneClient::call(const QString& function, const QVariantList& arguments,
                                const QString& description, const QString& to,
                                std::optional<qint64> deadline) const {
    CorvaneCall prepared;
    prepared.to = to.isEmpty() ? programme() : to;
    prepared.function = function;
    prepared.data = m_codec.encode(function, arguments);
    prepared.description = description;
    prepared.arguments = arguments;
    prepared.deadline = deadline;
    return prepared;
}

QCoro::Task<QJsonValue> CorvaneClient::rpc(QString method, QJsonArray params) {
    m_session->assertCurrent();
    QCoro::Task<QJsonValue> request = m_session->rpc(method, std::move(params));
    QCoro::Task<QJsonValue> limited = corvaneWithin<QJsonValue>(
        *m_timing.scheduler, kRpcLimit, std::move(request),
        QStringLiteral("The node did not answer ") + method + QStringLiteral(" in time"));
    QJsonValue result = co_await std::move(limited);
    m_session->assertCurrent();
    co_return result;
}

QCoro::Task<ChainBlock> CorvaneClient::block() {
    QCoro::Task<QJsonValue> chain = rpc(QStringLiteral("eth_chainId"));
    const QJsonValue chainId = co_await std::move(chain);
    if (parseHexQuantity(chainId) != 56)
        throw CorvaneException(QStringLiteral("Select BNB Smart Chain (BSC)."));
    QCoro::Task<QJsonValue> latest =
        rpc(QStringLiteral("eth_getBlockByNumber"), {QStringLiteral("latest"), false});
    const QJsonValue answer = co_await std::move(latest);
    if (!answer.isObject())
        throw std::invalid_argument("the node gave no latest block");
    const QJsonObject latestBlock = answer.toObject();
    const QJsonValue number = latestBlock.value(QStringLiteral("number"));
    if (parseHexQuantity(number) < m_blockNumber)
        throw CorvaneException(
            QStringLiteral("The node is catching up to your transaction. Refresh shortly."));
    const BigInt timestamp = parseHexQuantity(latestBlock.value(QStringLiteral("timestamp")));
    if (timestamp > std::numeric_limits<qint64>::max())
        throw std::invalid_argument("block time out of range");
    ChainBlock result{number.toString(), static_cast<qint64>(timestamp)};
    co_return result;
}

QCoro::Task<QVariant> CorvaneClient::read(QString function, QVariantList arguments, QString blockTag,
                                          QString to) {
    const QString target = to.isEmpty() ? programme() : to;
    const QString data = m_codec.encode(function, arguments);
    QCoro::Task<QJsonValue> request = rpc(QStringLiteral("eth_call"), {callObject(target, data), blockTag});
    const QJsonValue answer = co_await std::move(request);
    if (!answer.isString())
        throw std::invalid_argument("the node's eth_call answer is not a text");
    QVariant decoded = m_codec.decode(function, answer.toString());
    co_return decoded;
}

QCoro::Task<CorvanePreview> CorvaneClient::simulate(CorvaneCall call) {
    rejectRetiredCorvaneCall(call);
    QCoro::Task<ChainBlock> latest = block();
    const ChainBlock chainBlock = co_await std::move(latest);
    if (call.deadline && *call.deadline <= chainBlock.timestamp)
        throw CorvaneException(QStringLiteral("Quote expired. Review a new quote."));
    const QString maker = m_session->maker();
    const QJsonObject transaction = withFrom(call.rpc(), maker);
    // A revert fails here with the node's error; the answer itself is not used.
    QCoro::Task<QJsonValue> dryRun = rpc(QStringLiteral("eth_call"), {transaction, QStringLiteral("latest")});
    co_await std::move(dryRun);
    QCoro::Task<QJsonValue> estimate = rpc(QStringLiteral("eth_estimateGas"), {transaction});
    const BigInt gas = parseHexQuantity(co_await std::move(estimate));
    QCoro::Task<QJsonValue> priceTask = rpc(QStringLiteral("eth_gasPrice"));
    const BigInt price = parseHexQuantity(co_await std::move(priceTask));
    // A fifth more gas than estimated, rounded up to a whole unit, at the node's price.
    const BigInt fee = ceilDiv(gas * 120, 100) * price;
    QCoro::Task<QJsonValue> balanceTask =
        rpc(QStringLiteral("eth_getBalance"), {maker, QStringLiteral("latest")});
    const BigInt balance = parseHexQuantity(co_await std::move(balanceTask));
    if (balance < fee + call.value.value_or(BigInt(0)))
        throw CorvaneException(QStringLiteral("Insufficient BNB for the network fee."));
    CorvanePreview preview{std::move(call), fee};
    co_return preview;
}

QCoro::Task<void> CorvaneClient::waitForReceipt(QString hash, std::chrono::milliseconds timeout) {
    const std::chrono::milliseconds end = m_timing.now() + timeout;
    QJsonObject receipt;
    for (;;) {
        QCoro::Task<QJsonValue> poll = rpc(QStringLiteral("eth_getTransactionReceipt"), {hash});
        const QJsonValue answer = co_await std::move(poll);
        if (answer.isObject()) {
            receipt = answer.toObject();
            break;
        }
        QCoro::Task<void> pause = corvaneSleep(*m_timing.scheduler, kReceiptPoll);
        co_await std::move(pause);
        if (m_timing.now() >= end) {
            // A record of a transaction the node never took would block the address for good.
            QCoro::Task<QJsonValue> lookUp = rpc(QStringLiteral("eth_getTransactionByHash"), {hash});
            const QJsonValue known = co_await std::move(lookUp);
            if (known.isNull() || known.isUndefined()) {
                QCoro::Task<void> forget = m_session->clearPending();
                co_await std::move(forget);
                throw CorvaneException(
                    QStringLiteral("The saved transaction is unknown to the node. Nothing was sent."));
            }
            throw CorvaneException(QStringLiteral(
                "Confirmation is still pending. Check the saved transaction before retrying."));
        }
    }
    m_blockNumber = parseHexQuantity(receipt.value(QStringLiteral("blockNumber")));
    QCoro::Task<void> clear = m_session->clearPending();
    co_await std::move(clear);
    if (parseHexQuantity(receipt.value(QStringLiteral("status"))) != 1)
        throw CorvaneException(QStringLiteral("Transaction reverted on BSC. No action was completed."));
}

} // namespace qv
