#include "corvane/corvane_codec.h"

#include "corvane/programme_abi.h"

#include "qvcommon/encoding.h"

#include <QJsonDocument>

#include <stdexcept>

namespace qv {

namespace abi = qvcommon::abi;

struct CorvaneCodec::Parsed {
    QJsonArray definitions;
    abi::ContractAbi abi;
};

namespace {

QJsonArray extras() {
    using F = CorvaneCodec;
    const QStringList none;
    const QStringList address{QStringLiteral("address")};
    const QStringList uint{QStringLiteral("uint256")};
    return QJsonArray{
        F::function(QStringLiteral("MOQA"), none, address),
        F::function(QStringLiteral("WBNB"), none, address),
        F::function(QStringLiteral("HUB"), none, address),
        F::function(QStringLiteral("ROUTER"), none, address),
        F::function(QStringLiteral("feeBps"), none, {QStringLiteral("uint16")}),
        F::function(QStringLiteral("minSalt"), address, {QStringLiteral("uint64")}),
        F::function(QStringLiteral("paused"), none, {QStringLiteral("bool")}),
        F::function(QStringLiteral("deposit"), none, none, true),
        F::function(QStringLiteral("withdraw"), uint, none, true),
        F::function(QStringLiteral("decimals"), none, {QStringLiteral("uint8")}),
        F::function(QStringLiteral("dividends"), none, address),
        F::function(QStringLiteral("router"), none, address),
        F::function(QStringLiteral("wrappedNative"), none, address),
        F::function(QStringLiteral("balanceOf"), address, uint),
        F::function(QStringLiteral("allowance"), {QStringLiteral("address"), QStringLiteral("address")},
                    uint),
        F::function(QStringLiteral("approve"), {QStringLiteral("address"), QStringLiteral("uint256")},
                    {QStringLiteral("bool")}, true),
        F::function(QStringLiteral("getAmountsOut"), {QStringLiteral("uint256"), QStringLiteral("address[]")},
                    {QStringLiteral("uint256[]")}),
        F::function(QStringLiteral("rewardRouter"), none, address),
        F::function(QStringLiteral("rewardPair"), none, address),
        F::function(QStringLiteral("WETH"), none, address),
        F::function(QStringLiteral("TAX_BPS"), none, uint),
        F::function(QStringLiteral("automatedMarketMakerPairs"), address, {QStringLiteral("bool")}),
        F::function(QStringLiteral("swapExactTokensForTokensSupportingFeeOnTransferTokens"),
                    {QStringLiteral("uint256"), QStringLiteral("uint256"), QStringLiteral("address[]"),
                     QStringLiteral("address"), QStringLiteral("uint256")},
                    none, true),
        F::function(QStringLiteral("withdrawableDividends"), address, uint),
        F::function(QStringLiteral("withdrawDividends"), none, none, true),
    };
}

} // namespace

std::shared_ptr<const CorvaneCodec::Parsed> CorvaneCodec::parsedOnce() {
    // Constant data: parsed once and shared by every codec.
    static const std::shared_ptr<const CorvaneCodec::Parsed> parsed = [] {
        auto p = std::make_shared<CorvaneCodec::Parsed>();
        for (const QJsonArray& list :
             {abiJsonFromLines(programmeAbiLines()), abiJsonFromLines(frlpGatewayAbiLines()), extras()})
            for (const QJsonValue& entry : list)
                p->definitions.append(entry);
        p->abi = abi::ContractAbi::parse(
            QJsonDocument(p->definitions).toJson(QJsonDocument::Compact).toStdString());
        return p;
    }();
    return parsed;
}

qvcommon::Bytes bytesOfHexData(const QString& data) {
    if (!data.startsWith(QLatin1String("0x")) || data.size() % 2 != 0)
        throw std::invalid_argument("not hex data: " + data.left(80).toStdString());
    try {
        return qvcommon::fromHex(data.mid(2).toStdString());
    } catch (const std::exception&) {
        throw std::invalid_argument("not hex data: " + data.left(80).toStdString());
    }
}

CorvaneCodec::CorvaneCodec() : m_parsed(parsedOnce()) {}

const QJsonArray& CorvaneCodec::definitions() const {
    return m_parsed->definitions;
}

const abi::ContractAbi& CorvaneCodec::abi() const {
    return m_parsed->abi;
}

QJsonObject CorvaneCodec::function(const QString& name, const QStringList& inputs, const QStringList& outputs,
                                   bool write) {
    auto params = [](const QStringList& types, const QString& prefix) {
        QJsonArray out;
        for (qsizetype i = 0; i < types.size(); ++i)
            out.append(QJsonObject{{QStringLiteral("name"), prefix + QString::number(i)},
                                   {QStringLiteral("type"), types.at(i)}});
        return out;
    };
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("function")},
        {QStringLiteral("name"), name},
        {QStringLiteral("stateMutability"), write ? QStringLiteral("nonpayable") : QStringLiteral("view")},
        {QStringLiteral("inputs"), params(inputs, QStringLiteral("arg"))},
        {QStringLiteral("outputs"), params(outputs, QStringLiteral("out"))}};
}

QJsonObject CorvaneCodec::definition(const QString& name) const {
    for (const QJsonValue& entry : m_parsed->definitions) {
        const QJsonObject object = entry.toObject();
        if (object.value(QStringLiteral("type")).toString() == QLatin1String("function") &&
            object.value(QStringLiteral("name")).toString() == name)
            return object;
    }
    throw std::out_of_range("no contract function " + name.toStdString());
}

namespace {

const abi::Entry& parsedFunction(const abi::ContractAbi& contract, const QString& name) {
    const abi::Entry* entry = contract.function(name.toStdString());
    if (!entry)
        throw std::out_of_range("no contract function " + name.toStdString());
    return *entry;
}

} // namespace

QString CorvaneCodec::encode(const QString& name, const QVariantList& arguments) const {
    const QJsonArray inputs = definition(name).value(QStringLiteral("inputs")).toArray();
    if (inputs.size() != arguments.size())
        throw std::invalid_argument("Invalid arguments for " + name.toStdString());
    const abi::Entry& entry = parsedFunction(m_parsed->abi, name);
    std::vector<abi::Value> values;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        values.push_back(
            abiInput(entry.inputs.at(std::size_t(i)), arguments.at(i), AbiInputStyle::positional));
    return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(entry.encodeCall(values)));
}

QVariant CorvaneCodec::decode(const QString& name, const QString& data) const {
    const abi::Entry& entry = parsedFunction(m_parsed->abi, name);
    const std::vector<abi::Value> values = entry.decodeOutputs(bytesOfHexData(data));
    if (name == QLatin1String("memberPositions")) {
        QVariantMap map;
        for (std::size_t i = 0; i < entry.outputs.size(); ++i)
            map.insert(QString::fromStdString(entry.outputs[i].name),
                       abiOutput(entry.outputs[i], values.at(i)));
        return map;
    }
    if (values.size() == 1)
        return abiOutput(entry.outputs.front(), values.front());
    QVariantList list;
    for (std::size_t i = 0; i < values.size(); ++i)
        list.append(abiOutput(entry.outputs[i], values[i]));
    return list;
}

} // namespace qv
