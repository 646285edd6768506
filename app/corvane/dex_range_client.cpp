#include "corvane/dex_range_client.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"
#include "corvane/range_math.h"

#include "core_services/settle.h"

#include <QRegularExpression>

#include <array>

namespace qv {

namespace {

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

const QString kZeroAddress = QStringLiteral("0x0000000000000000000000000000000000000000");
const QString kTransferTopic =
    QStringLiteral("0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef");

QString decimal(const BigInt& value) {
    return QString::fromStdString(value.str());
}

QString lower(const QString& text) {
    return text.toLower();
}

QVariantList configuredKey() {
    const CorvaneConfig& config = CorvaneConfig::current();
    return {config.kvnToken,    config.wbnbToken,           config.poolKeyContract,
            config.poolManager, QVariant(config.rangePoolFee), config.rangePoolParameters};
}

// A receipt's or log's integer: a "0x" hex or decimal text, or a JSON number; none otherwise.
std::optional<BigInt> integerOfJson(const QJsonValue& value) {
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("0[xX][0-9a-fA-F]+")));
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number < 0 || number != double(qint64(number)))
            return std::nullopt;
        return BigInt(qint64(number));
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (hex.match(text).hasMatch())
        return BigInt(text.toLower().toStdString());
    if (digits.match(text).hasMatch())
        return bigIntFromDecimalDigits(text);
    return std::nullopt;
}

int tickOf(const QVariant& value) {
    const BigInt tick = integerOf(value);
    // int24: anything larger is not a tick; the math refuses it.
    if (tick > 10000000 || tick < -10000000)
        fail("Invalid range tick.");
    return static_cast<int>(tick);
}

QString withdrawDescription(const BigInt& id, const BigInt& minKvn, const BigInt& minBnb) {
    return QStringLiteral("Close NFT #") + decimal(id) + QStringLiteral(" and withdraw both assets.\nMinimum: ") +
           units(minKvn, 18, 18) + QStringLiteral(" KVN + ") + units(minBnb, 18, 18) +
           QStringLiteral(" BNB before network gas.\nMinima are 1% below current principal. Earned fees are also "
                          "returned. Auto-withdraw is disabled.");
}

QString approvalDescription(const BigInt& id) {
    return QStringLiteral("Approve only NFT #") + decimal(id) +
           QStringLiteral(" for the Corvane Range exit contract.\nThis does not withdraw or enable automation. "
                          "Continue after confirmation.");
}

QString cancelDescription(const BigInt& id) {
    return QStringLiteral("Disable automatic withdrawal for NFT #") + decimal(id) +
           QStringLiteral(". The position stays open.");
}

struct Names {
    QString poolKey = QStringLiteral("poolKey");
    QString poolId = QStringLiteral("poolId");
    QString positions = QStringLiteral("positions");
    QString kvn = QStringLiteral("kvn");
    QString wbnb = QStringLiteral("wbnb");
    QString clPoolManager = QStringLiteral("clPoolManager");
    QString getSlot0 = QStringLiteral("getSlot0");
    QString ownerOf = QStringLiteral("ownerOf");
    QString getApproved = QStringLiteral("getApproved");
    QString instructions = QStringLiteral("instructions");
    QString withdraw = QStringLiteral("withdraw");
    QString cancel = QStringLiteral("cancel");
};

const Names& names() {
    static const Names n;
    return n;
}

void checkConfiguration(const std::array<std::optional<QVariant>, 7>& values) {
    const CorvaneConfig& config = CorvaneConfig::current();
    rangeCheckKey(*values[0]);
    const std::array<std::pair<QVariant, QString>, 5> pairs = {{
        {*values[1], config.rangePoolId},
        {*values[2], config.positionManager},
        {*values[3], config.kvnToken},
        {*values[4], config.wbnbToken},
        {*values[5], config.poolManager},
    }};
    for (const auto& [read, configured] : pairs)
        if (rangeHex(read) != rangeHex(configured))
            fail("Unexpected range contract configuration.");
}

} // namespace

qint64 RangePosition::expiry() const {
    return instructions.size() == 5 ? static_cast<qint64>(integerOf(instructions.at(4))) : 0;
}

bool RangePosition::registered() const {
    return !instructions.isEmpty() && rangeHex(instructions.at(0)) != kZeroAddress;
}

bool RangePosition::automatic() const {
    return registered() && expiry() > snapshot.block.timestamp && instructions.size() == 5 &&
           integerOf(instructions.at(1)) == liquidity && approved == CorvaneConfig::current().rangeExit.toLower();
}

double RangePosition::kvnShare() const {
    const BigInt value0 = (kvnAmount * snapshot.sqrtPrice * snapshot.sqrtPrice) >> 192;
    const BigInt total = value0 + bnbAmount;
    if (total == 0)
        return 0;
    return static_cast<double>(BigInt(value0 * 10000 / total)) / 10000.0;
}

DexRangeClient::DexRangeClient(DexClient dex) : m_dex(std::move(dex)) {
    const CorvaneConfig& config = CorvaneConfig::current();
    const std::array<std::pair<QString, DexAbiRole>, 4> roles = {{
        {config.positionManager, DexAbiRole::positionManager},
        {config.poolManager, DexAbiRole::poolManager},
        {config.rangeExit, DexAbiRole::rangeExit},
        {config.poolKeyContract, DexAbiRole::poolKeyContract},
    }};
    for (const auto& [address, role] : roles)
        m_contracts.insert(address.toLower(), DexContract(m_dex.client, address, dexAbi(role)));
}

const DexContract& DexRangeClient::contract(const QString& address) const {
    const auto found = m_contracts.constFind(address.toLower());
    if (found == m_contracts.constEnd())
        throw std::out_of_range("no range contract at " + address.toStdString());
    return *found;
}

QCoro::Task<QVariant> DexRangeClient::read(QString address, QString function, QVariantList arguments,
                                           QString block) const {
    QCoro::Task<QVariant> reading = contract(address).read(function, arguments, block);
    QVariant value = co_await std::move(reading);
    co_return value;
}

QCoro::Task<RangeSnapshot> DexRangeClient::snapshot() const {
    const CorvaneConfig config = CorvaneConfig::current();
    const Names& n = names();
    QCoro::Task<ChainBlock> latest = m_dex.client->block();
    const ChainBlock block = co_await std::move(latest);
    std::array<QCoro::Task<QVariant>, 7> reads = {
        read(config.poolKeyContract, n.poolKey, {}, block.number),
        read(config.rangeExit, n.poolId, {}, block.number),
        read(config.rangeExit, n.positions, {}, block.number),
        read(config.rangeExit, n.kvn, {}, block.number),
        read(config.rangeExit, n.wbnb, {}, block.number),
        read(config.positionManager, n.clPoolManager, {}, block.number),
        read(config.poolManager, n.getSlot0, {config.rangePoolId}, block.number),
    };
    std::array<std::optional<QVariant>, 7> values;
    std::exception_ptr failure;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        QCoro::Task<void> settled = settle(reads[i], values[i], failure);
        co_await std::move(settled);
    }
    if (failure)
        std::rethrow_exception(failure);
    checkConfiguration(values);
    const QVariantList slot0 = values[6]->toList();
    if (slot0.isEmpty())
        throw std::invalid_argument("getSlot0 gave no values");
    const BigInt sqrtPrice = integerOf(slot0.at(0));
    if (sqrtPrice <= 0)
        fail("Range pool is not initialized.");
    m_dex.session().assertCurrent();
    RangeSnapshot result{block, sqrtPrice};
    co_return result;
}

QCoro::Task<RangePosition> DexRangeClient::position(BigInt id) const {
    const CorvaneConfig config = CorvaneConfig::current();
    const Names& n = names();
    QCoro::Task<RangeSnapshot> taken = snapshot();
    const RangeSnapshot snap = co_await std::move(taken);
    const QVariantList idArgument{decimal(id)};
    std::array<QCoro::Task<QVariant>, 4> reads = {
        read(config.positionManager, n.ownerOf, idArgument, snap.block.number),
        read(config.positionManager, n.positions, idArgument, snap.block.number),
        read(config.positionManager, n.getApproved, idArgument, snap.block.number),
        read(config.rangeExit, n.instructions, idArgument, snap.block.number),
    };
    std::array<std::optional<QVariant>, 4> values;
    std::exception_ptr failure;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        QCoro::Task<void> settled = settle(reads[i], values[i], failure);
        co_await std::move(settled);
    }
    if (failure)
        std::rethrow_exception(failure);
    const QString wallet = lower(m_dex.session().maker());
    if (rangeHex(*values[0]) != wallet)
        fail("This NFT is not owned by this wallet.");
    const QVariantList stored = values[1]->toList();
    if (stored.size() != 7)
        throw std::invalid_argument("positions gave not seven values");
    rangeCheckKey(stored.at(0));
    RangePosition out;
    out.id = id;
    out.snapshot = snap;
    out.lower = tickOf(stored.at(1));
    out.upper = tickOf(stored.at(2));
    if (out.lower % 50 != 0 || out.upper % 50 != 0)
        fail("Unsupported range.");
    out.liquidity = integerOf(stored.at(3));
    const auto [kvn, bnb] = rangeInventory(out.liquidity, snap.sqrtPrice, out.lower, out.upper);
    out.kvnAmount = kvn;
    out.bnbAmount = bnb;
    out.instructions = values[3]->toList();
    if (out.instructions.size() != 5)
        throw std::invalid_argument("instructions gave not five values");
    const QString owner = rangeHex(out.instructions.at(0));
    if (owner != kZeroAddress && owner != wallet)
        out.instructions[0] = kZeroAddress;
    out.approved = rangeHex(*values[2]);
    co_return out;
}

std::optional<CorvaneCall> DexRangeClient::nftApproval(const RangePosition& position) const {
    const CorvaneConfig& config = CorvaneConfig::current();
    if (position.approved == config.rangeExit.toLower())
        return std::nullopt;
    return contract(config.positionManager)
        .call(QStringLiteral("approve"), {config.rangeExit, decimal(position.id)}, approvalDescription(position.id));
}

QCoro::Task<CorvaneCall> DexRangeClient::withdrawStep(BigInt id) const {
    QCoro::Task<RangePosition> reading = position(id);
    const RangePosition read = co_await std::move(reading);
    const BigInt minKvn = rangeMinimum(read.kvnAmount);
    const BigInt minBnb = rangeMinimum(read.bnbAmount);
    if (minKvn + minBnb == 0 || minKvn > rangeUint128 || minBnb > rangeUint128)
        fail("Position is too small or large for withdrawal.");
    if (std::optional<CorvaneCall> approval = nftApproval(read)) {
        CorvaneCall step = *approval;
        co_return step;
    }
    const qint64 deadline = read.snapshot.block.timestamp + 600;
    CorvaneCall call = contract(CorvaneConfig::current().rangeExit)
                           .call(names().withdraw, {decimal(id), decimal(minKvn), decimal(minBnb),
                                                           QString::number(deadline)},
                                 withdrawDescription(id, minKvn, minBnb), std::nullopt, deadline);
    co_return call;
}

QCoro::Task<CorvaneCall> DexRangeClient::cancel(BigInt id) const {
    QCoro::Task<RangePosition> reading = position(id);
    const RangePosition read = co_await std::move(reading);
    if (!read.registered())
        fail("Auto-withdraw is already off.");
    CorvaneCall call = contract(CorvaneConfig::current().rangeExit)
                           .call(names().cancel, {decimal(id)}, cancelDescription(id));
    co_return call;
}

BigInt DexRangeClient::mintedId(const QJsonObject& receipt) const {
    const CorvaneConfig& config = CorvaneConfig::current();
    const QString manager = config.positionManager.toLower();
    const QString wallet = lower(m_dex.session().maker());
    const std::optional<BigInt> status = integerOfJson(receipt.value(QStringLiteral("status")));
    if (!status || *status != 1 || rangeHex(receipt.value(QStringLiteral("to")).toVariant()) != manager ||
        receipt.value(QStringLiteral("from")).toString().toLower() != wallet)
        fail("Unexpected Range position receipt.");
    const std::optional<BigInt> walletNumber = integerOfJson(QJsonValue(wallet));
    std::vector<BigInt> minted;
    for (const QJsonValue& entry : receipt.value(QStringLiteral("logs")).toArray()) {
        const QJsonObject log = entry.toObject();
        const QJsonArray topics = log.value(QStringLiteral("topics")).toArray();
        if (log.value(QStringLiteral("address")).toString().toLower() != manager || topics.size() != 4 ||
            topics.at(0).toString().toLower() != kTransferTopic)
            continue;
        const std::optional<BigInt> from = integerOfJson(topics.at(1));
        const std::optional<BigInt> to = integerOfJson(topics.at(2));
        const std::optional<BigInt> id = integerOfJson(topics.at(3));
        if (from && *from == 0 && to && walletNumber && *to == *walletNumber && id)
            minted.push_back(*id);
    }
    if (minted.size() != 1)
        fail("Position confirmed. Import its NFT ID from the transaction receipt.");
    return minted.front();
}

QString rangeHex(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    if (value.typeId() == QMetaType::fromType<BigInt>().id())
        return decimal(value.value<BigInt>());
    return value.toString().toLower();
}

void rangeCheckKey(const QVariant& key) {
    const QVariantList expected = configuredKey();
    const QVariantList entries = key.toList();
    if (key.typeId() != QMetaType::QVariantList || entries.size() != expected.size())
        fail("Unexpected range pool.");
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (rangeHex(entries.at(i)) != rangeHex(expected.at(i)))
            fail("Unexpected range pool.");
}

BigInt rangeId(const QString& text) {
    // ASCII digits only, and no line break before the end.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,78}")));
    if (!pattern.match(text).hasMatch())
        fail("Enter a valid NFT ID.");
    const BigInt id = bigIntFromDecimalDigits(text);
    if (id <= 0 || id >= (BigInt(1) << 256))
        fail("Invalid NFT ID.");
    return id;
}

} // namespace qv
