#include "corvane/dex_contract.h"

#include "corvane/corvane_amounts.h"
#include "corvane/programme_abi.h"

#include "qvcommon/encoding.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace qv {

namespace abi = qvcommon::abi;

namespace {

const QString kOrder = QStringLiteral("tuple(address maker, bool isSell, uint256 makerAmount, uint256 "
                                      "minTakerAmount, uint64 expiry, uint64 salt)");
const QString kPlan = QStringLiteral(
    "tuple(address maker, bool isSell, uint256 totalIn, uint256 maxSlice, uint256 minTotalOut, uint64 start, "
    "uint64 end, uint32 interval, uint16 maxImpactBps, uint256 nonce)");
const QString kPoolKey = QStringLiteral("tuple(address currency0, address currency1, address hooks, address "
                                        "poolManager, uint24 fee, bytes32 parameters)");

QStringList linesOf(DexAbiRole role) {
    switch (role) {
    case DexAbiRole::wbnbOrderContract:
        return {QStringLiteral("function cancelOrder(") + kOrder + QStringLiteral(" o) nonpayable"),
                QStringLiteral("function cancelled(bytes32 hash) view returns (bool)"),
                QStringLiteral("function filled(bytes32 hash) view returns (uint256)")};
    case DexAbiRole::twapContract:
        return {
            QStringLiteral("function cancelNonce(uint256 nonce) nonpayable"),
            QStringLiteral("function cancelledNonces(address, uint256) view returns (bool)"),
            QStringLiteral("function feeBps() view returns (uint16)"),
            QStringLiteral("function hashPlan(") + kPlan + QStringLiteral(" p) view returns (bytes32)"),
            QStringLiteral("function keeper() view returns (address)"),
            QStringLiteral("function pair() view returns (address)"),
            QStringLiteral(
                "function progress(bytes32) view returns (uint256 spent, uint64 nextAt, bool cancelled)"),
            QStringLiteral(
                "function quote(bool sell, uint256 amount) view returns (uint256 out, uint256 impactBps)"),
            QStringLiteral("function router() view returns (address)"),
            QStringLiteral("function kvn() view returns (address)"),
            QStringLiteral("function wbnb() view returns (address)")};
    case DexAbiRole::usdtTwapContract:
        return {QStringLiteral("function usdt() view returns (address result)")};
    case DexAbiRole::zap:
        return {
            QStringLiteral("function add(uint256 kvnIn, uint256 minLpOut, uint256 deadline) payable returns "
                           "(uint256 lp)"),
            QStringLiteral("function pair() view returns (address)"),
            QStringLiteral(
                "function remove(uint256 lp, uint256 minKvn, uint256 minBnb, uint256 deadline) nonpayable"),
            QStringLiteral("function reserves() view returns (uint256 rs, uint256 rb)"),
            QStringLiteral("function router() view returns (address)"),
            QStringLiteral("function kvn() view returns (address)"),
            QStringLiteral("function wbnb() view returns (address)")};
    case DexAbiRole::pair:
        return {QStringLiteral("function totalSupply() view returns (uint256 result)")};
    case DexAbiRole::positionManager:
        return {QStringLiteral("function positions(uint256 id) view returns (") + kPoolKey +
                    QStringLiteral(
                        " key, int24 lower, int24 upper, uint128 liquidity, uint256 fee0, uint256 fee1, "
                        "address subscriber)"),
                QStringLiteral("function ownerOf(uint256 id) view returns (address owner)"),
                QStringLiteral("function getApproved(uint256 id) view returns (address spender)"),
                QStringLiteral("function clPoolManager() view returns (address manager)"),
                QStringLiteral("function approve(address spender, uint256 id) nonpayable")};
    case DexAbiRole::poolManager:
        return {QStringLiteral(
            "function getSlot0(bytes32 poolId) view returns (uint160 price, int24 tick, uint24 "
            "protocolFee, uint24 lpFee)")};
    case DexAbiRole::rangeExit:
        return {QStringLiteral("constructor(address pm, ") + kPoolKey + QStringLiteral(" key) nonpayable"),
                QStringLiteral("error InvalidTick(int24 tick)"),
                QStringLiteral("error ReentrancyGuardReentrantCall()"),
                QStringLiteral("error SafeERC20FailedOperation(address token)"),
                QStringLiteral("event Cancelled(uint256 tokenId)"),
                QStringLiteral(
                    "event Registered(uint256 tokenId, address owner, uint256 minBnb, uint256 executionFee, "
                    "uint64 expiry)"),
                QStringLiteral(
                    "event Withdrawn(uint256 tokenId, address owner, uint256 kvnFees, uint256 bnb, uint256 "
                    "executionFee)"),
                QStringLiteral("receive() payable"),
                QStringLiteral("function cancel(uint256 tokenId) nonpayable"),
                QStringLiteral("function executable(uint256 tokenId) view returns (bool)"),
                QStringLiteral("function execute(uint256 tokenId) nonpayable"),
                QStringLiteral(
                    "function instructions(uint256) view returns (address owner, uint128 liquidity, uint128 "
                    "minBnb, uint128 executionFee, uint64 expiry)"),
                QStringLiteral("function poolId() view returns (bytes32)"),
                QStringLiteral(
                    "function positionAmounts(uint256 tokenId) view returns (uint256 amountKvn, uint256 "
                    "amountBnb, uint160 price)"),
                QStringLiteral("function positions() view returns (address)"),
                QStringLiteral(
                    "function quoteRange(uint128 amountKvn, int24 lower, int24 upper) pure returns (uint128 "
                    "liquidity, uint256 finalBnb)"),
                QStringLiteral(
                    "function register(uint256 tokenId, uint128 minBnb, uint128 executionFee, uint64 expiry) "
                    "nonpayable"),
                QStringLiteral("function kvn() view returns (address)"),
                QStringLiteral("function wbnb() view returns (address)"),
                QStringLiteral(
                    "function withdraw(uint256 tokenId, uint128 minKvn, uint128 minBnb, uint256 deadline) "
                    "nonpayable")};
    case DexAbiRole::poolKeyContract:
        return {QStringLiteral("function poolKey() view returns (") + kPoolKey + QStringLiteral(" key)")};
    }
    return {};
}

} // namespace

QString dexAbi(DexAbiRole role) {
    return QString::fromUtf8(QJsonDocument(abiJsonFromLines(linesOf(role))).toJson(QJsonDocument::Compact));
}

DexContract::DexContract(std::shared_ptr<CorvaneClient> client, QString address, const QString& abiJson)
    : m_client(std::move(client)), m_address(std::move(address)) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(abiJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw std::invalid_argument("contract ABI is not a JSON list");
    m_definitions = document.array();
    for (const QJsonValue& entry : m_definitions)
        if (!entry.isObject())
            throw std::invalid_argument("contract ABI entry is not an object");
    m_abi = abi::ContractAbi::parse(abiJson.toStdString());
}

const abi::Entry& DexContract::parsedFunction(const QString& function) const {
    const abi::Entry* entry = m_abi.function(function.toStdString());
    if (!entry)
        throw std::out_of_range("no contract function " + function.toStdString());
    return *entry;
}

CorvaneCall DexContract::call(const QString& function, const QVariantList& arguments,
                              const QString& description, std::optional<BigInt> value,
                              std::optional<qint64> deadline, std::optional<BigInt>) const {
    CorvaneCall prepared;
    prepared.to = m_address;
    prepared.function = function;
    prepared.arguments = arguments;
    prepared.data = encode(function, arguments);
    prepared.description = description;
    prepared.deadline = deadline;
    prepared.value = std::move(value);
    return prepared;
}

abi::Value DexContract::input(const abi::Parameter& parameter, const QVariant& value) {
    return abiInput(parameter, value, AbiInputStyle::named);
}

QString DexContract::encode(const QString& function, const QVariantList& arguments) const {
    std::optional<QJsonObject> found;
    for (const QJsonValue& entry : m_definitions)
        if (entry[QStringLiteral("name")].toString() == function) {
            found = entry.toObject();
            break;
        }
    if (!found)
        throw std::out_of_range("no contract entry " + function.toStdString());
    if (found->value(QStringLiteral("inputs")).toArray().size() != arguments.size())
        throw std::invalid_argument("Invalid arguments");
    const abi::Entry& entry = parsedFunction(function);
    if (entry.inputs.size() != std::size_t(arguments.size()))
        throw std::invalid_argument("Invalid arguments");
    std::vector<abi::Value> values;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        values.push_back(input(entry.inputs.at(std::size_t(i)), arguments.at(i)));
    return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(entry.encodeCall(values)));
}

QVariant DexContract::decode(const QString& function, const QString& data) const {
    const abi::Entry& entry = parsedFunction(function);
    const std::vector<abi::Value> values = entry.decodeOutputs(bytesOfHexData(data));
    QVariantList out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out.append(entry.outputs[i].type.kind == abi::Type::Kind::address
                       ? abiOutput(entry.outputs[i], values[i])
                       : abiRaw(values[i]));
    if (out.size() == 1)
        return out.front();
    return out;
}

QCoro::Task<QVariant> DexContract::read(QString function, QVariantList arguments, QString blockTag) const {
    const QString data = encode(function, arguments);
    QCoro::Task<QJsonValue> request = m_client->rpc(
        QStringLiteral("eth_call"),
        {QJsonObject{{QStringLiteral("to"), m_address}, {QStringLiteral("data"), data}}, blockTag});
    const QJsonValue answer = co_await std::move(request);
    if (!answer.isString())
        throw std::invalid_argument("the node's eth_call answer is not a text");
    QVariant decoded = decode(function, answer.toString());
    co_return decoded;
}

QCoro::Task<std::optional<CorvaneCall>> dexApproval(std::shared_ptr<CorvaneClient> client, QString token,
                                                    QString spender, BigInt amount, QString symbol) {
    QCoro::Task<QVariant> read = client->read(
        QStringLiteral("allowance"), {client->session().maker(), spender}, QStringLiteral("latest"), token);
    const BigInt allowance = integerOf(co_await std::move(read));
    if (allowance >= amount)
        co_return std::nullopt;
    // Tokens that refuse to change a non-zero allowance directly are reset to 0 first.
    const BigInt value = allowance == 0 ? amount : BigInt(0);
    const QString description =
        (value == 0 ? QStringLiteral("Reset") : QStringLiteral("Approve")) + u' ' + units(value, 18, 18) +
        u' ' + symbol + QStringLiteral("\nSpender: ") + spender +
        QStringLiteral("\nThis only changes the spending allowance. Review the operation "
                       "again after confirmation.");
    std::optional<CorvaneCall> approval =
        client->call(QStringLiteral("approve"), {spender, bigIntValue(value)}, description, token);
    co_return approval;
}

} // namespace qv
