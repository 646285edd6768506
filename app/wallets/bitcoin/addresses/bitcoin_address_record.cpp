#include "wallets/bitcoin/addresses/bitcoin_address_record.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/electrum_derivations.h"
#include "wallets/bitcoin/addresses/json_text.h"
#include "wallets/bitcoin/tx/address_script.h"

#include <qvcommon/encoding.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace qv {
namespace {

QJsonObject parseObject(const QString& json) {
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw FormatException(QStringLiteral("Address record is not a JSON object"));
    return doc.object();
}

// "address" and "index" are required and must have their kinds.
std::pair<QString, int> addressAndIndex(const QJsonObject& o) {
    const auto address = o.value(QStringLiteral("address"));
    const auto index = o.value(QStringLiteral("index"));
    if (!address.isString())
        throw FormatException(QStringLiteral("Address record without an address"));
    if (!index.isDouble() || index.toDouble() != double(index.toInt()))
        throw FormatException(QStringLiteral("Address record without an index"));
    return {address.toString(), index.toInt()};
}

int intOr0(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toInt(0);
}
bool boolOrFalse(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toBool(false);
}
QString textOrEmpty(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}
qint64 int64Or0(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toInteger(0);
}

std::optional<BitcoinAddressType> storedType(const QJsonObject& o) {
    const auto v = o.value(QStringLiteral("type"));
    if (v.isNull() || v.isUndefined() || v.toString().isEmpty())
        return std::nullopt;
    return addressTypeFromText(v.toString());
}

} // namespace

int derivationPurposeOf(BitcoinAddressType type) {
    switch (type) {
    case BitcoinAddressType::p2pkh:
        return 44;
    case BitcoinAddressType::p2shP2wpkh:
        return 49;
    case BitcoinAddressType::p2tr:
        return 86;
    default:
        // P2WSH keys sit on the purpose-84 branch too: showing 48 would lead a recovery astray.
        return 84;
    }
}

QString electrumScriptHashOfAddress(const QString& address, const btc::Network& network,
                                    BitcoinAddressType type) {
    const std::string text = address.toStdString();
    if (type == BitcoinAddressType::mweb) {
        const auto decoded = qvcommon::bech32Decode(text, 1023);
        const auto program = qvcommon::convertBits(qvcommon::ByteView(decoded.data).subspan(1), 5, 8, false);
        return QString::fromStdString(btc::electrumScriptHash(program));
    }
    return QString::fromStdString(btc::electrumScriptHash(btc::outputScriptOfAddress(text, network)));
}

BitcoinAddressRecord::BitcoinAddressRecord(QString address, int index, const btc::Network* network,
                                           BitcoinAddressType type, const Options& options)
    : BaseBitcoinAddressRecord(std::move(address), index, network, type, options.isUsed) {
    accountIndex = options.accountIndex;
    balance = options.balance;
    isHidden = options.isHidden;
    isHiddenChecked = options.isHiddenChecked;
    isLegacyDerivation = options.isLegacyDerivation;
    name = options.name;
    txCount = options.txCount;
    m_scriptHash = options.scriptHash;
    if (!m_scriptHash && network) {
        try {
            m_scriptHash = electrumScriptHashOfAddress(this->address, *network, type);
        } catch (const std::exception& e) {
            printV(QStringLiteral("Failed to compute the script hash of ") + this->address +
                   QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }
}

QString BitcoinAddressRecord::getScriptHash(const btc::Network& net) {
    if (m_scriptHash)
        return *m_scriptHash;
    try {
        m_scriptHash = electrumScriptHashOfAddress(address, net, type);
        return *m_scriptHash;
    } catch (const std::exception&) {
        return {};
    }
}

QString BitcoinAddressRecord::toJSON() const {
    return json(OrderedJsonObject::Form::object).toString();
}

QString BitcoinAddressRecord::toQuotedJSON() const {
    return json(OrderedJsonObject::Form::string).toString();
}

void BitcoinAddressRecord::appendQuotedJSON(std::string& utf8) const {
    utf8 += json(OrderedJsonObject::Form::string).utf8();
}

OrderedJsonObject BitcoinAddressRecord::json(OrderedJsonObject::Form form) const {
    OrderedJsonObject out(form);
    out.add(QStringLiteral("address"), address)
        .add(QStringLiteral("index"), index)
        .add(QStringLiteral("accountIndex"), accountIndex)
        .add(QStringLiteral("isHidden"), isHidden)
        .add(QStringLiteral("isHiddenChecked"), isHiddenChecked)
        .add(QStringLiteral("isLegacyDerivation"), isLegacyDerivation)
        .add(QStringLiteral("isUsed"), reactive::untracked([this] { return isUsed(); }))
        .add(QStringLiteral("txCount"), txCount)
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("balance"), balance)
        .add(QStringLiteral("type"), addressTypeText(type))
        .add(QStringLiteral("scriptHash"), m_scriptHash);
    return out;
}

std::shared_ptr<BitcoinAddressRecord> BitcoinAddressRecord::fromJSON(const QString& json,
                                                                     const btc::Network* network) {
    const QJsonObject o = parseObject(json);
    const auto type = storedType(o).value_or(BitcoinAddressType::p2wpkh);
    const auto [address, index] = addressAndIndex(o);
    Options options;
    // Files written before the flag existed held legacy derivations for every type but these two.
    options.isLegacyDerivation =
        o.contains(QStringLiteral("isLegacyDerivation"))
            ? boolOrFalse(o, "isLegacyDerivation")
            : type != BitcoinAddressType::p2wpkh && type != BitcoinAddressType::p2wsh;
    options.accountIndex = intOr0(o, "accountIndex");
    options.isHidden = boolOrFalse(o, "isHidden");
    options.isHiddenChecked = boolOrFalse(o, "isHiddenChecked");
    options.isUsed = boolOrFalse(o, "isUsed");
    options.txCount = intOr0(o, "txCount");
    options.name = textOrEmpty(o, "name");
    options.balance = int64Or0(o, "balance");
    const auto hash = o.value(QStringLiteral("scriptHash"));
    if (hash.isString())
        options.scriptHash = hash.toString();
    return std::make_shared<BitcoinAddressRecord>(address, index, network, type, options);
}

QString BitcoinAddressRecord::derivationPath() const {
    if (type == BitcoinAddressType::mweb)
        return QStringLiteral("m/1000'/") + QString::number(index);
    const QString prefix = isLegacyDerivation ? electrum_path()
                                              : QStringLiteral("m/%1'/%2'/%3'")
                                                    .arg(derivationPurposeOf(type))
                                                    .arg(network ? network->coinType : 0)
                                                    .arg(accountIndex);
    return prefix + QStringLiteral("/%1/%2").arg(isHidden ? 1 : 0).arg(index);
}

QString BitcoinSilentPaymentAddressRecord::toJSON() const {
    return OrderedJsonObject()
        .add(QStringLiteral("address"), address)
        .add(QStringLiteral("index"), index)
        .add(QStringLiteral("accountIndex"), accountIndex)
        .add(QStringLiteral("isHidden"), isHidden)
        .add(QStringLiteral("isUsed"), reactive::untracked([this] { return isUsed(); }))
        .add(QStringLiteral("txCount"), txCount)
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("balance"), balance)
        .add(QStringLiteral("type"), addressTypeText(type))
        .add(QStringLiteral("network"),
             network ? QJsonValue(QString::fromLatin1(network->name.data(), qsizetype(network->name.size())))
                     : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("silent_payment_tweak"), silentPaymentTweak)
        .add(QStringLiteral("spend_derivation_path"), spendDerivationPath)
        .toString();
}

std::shared_ptr<BitcoinSilentPaymentAddressRecord>
BitcoinSilentPaymentAddressRecord::fromJSON(const QString& json, const btc::Network* network) {
    const QJsonObject o = parseObject(json);
    const auto [address, index] = addressAndIndex(o);
    const auto type = storedType(o).value_or(BitcoinAddressType::p2sp);
    const auto storedNetwork = o.value(QStringLiteral("network"));
    if (storedNetwork.isString()) {
        const std::string name = storedNetwork.toString().toStdString();
        network = btc::networkByName(name);
        if (!network)
            throw ArgumentException(QStringLiteral("Unknown network: ") + storedNetwork.toString());
    }
    auto record = std::make_shared<BitcoinSilentPaymentAddressRecord>(address, index, network, type);
    record->accountIndex = intOr0(o, "accountIndex");
    record->isHidden = boolOrFalse(o, "isHidden");
    record->setIsUsed(boolOrFalse(o, "isUsed"));
    record->txCount = intOr0(o, "txCount");
    record->name = textOrEmpty(o, "name");
    record->balance = int64Or0(o, "balance");
    const auto tweak = o.value(QStringLiteral("silent_payment_tweak"));
    if (tweak.isString())
        record->silentPaymentTweak = tweak.toString();
    const auto path = o.value(QStringLiteral("spend_derivation_path"));
    if (path.isString())
        record->spendDerivationPath = path.toString();
    return record;
}

} // namespace qv
