#include "wallets/bitcoin/proxy/derivation_discovery.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/addresses/bitcoin_address_record.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"
#include "wallets/bitcoin/addresses/electrum_derivations.h"
#include "wallets/bitcoin/electrum/electrum_client.h"

#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>

#include <algorithm>

namespace qv {
namespace {

// Only the first receive address is asked about: a branch path of the account level gets "/0".
QString receiveBranchOf(const QString& path) {
    const auto slashes = path.count(QLatin1Char('/'));
    return slashes == 1 || slashes == 3 ? path + QStringLiteral("/0") : path;
}

std::optional<BitcoinAddressType> addressTypeOfScript(const QString& scriptType) {
    if (scriptType == QLatin1String("p2wpkh"))
        return BitcoinAddressType::p2wpkh;
    if (scriptType == QLatin1String("p2pkh"))
        return BitcoinAddressType::p2pkh;
    if (scriptType == QLatin1String("p2wpkh-p2sh"))
        return BitcoinAddressType::p2shP2wpkh;
    if (scriptType == QLatin1String("p2tr"))
        return BitcoinAddressType::p2tr;
    return std::nullopt;
}

// The wallet type a node serves; a node without one counts as Bitcoin's.
const btc::Network& networkOfNode(const Node& node) {
    if (node.hasTypeRaw()) {
        try {
            if (node.type() == WalletType::litecoin)
                return btc::litecoinMainnet();
        } catch (const std::exception&) {
            // A type code of no known type counts as none: Bitcoin's, below.
        }
    }
    return btc::bitcoinMainnet();
}

// Every element of the list counts, as a listed transaction; a reply that is no list counts none.
int entryCount(const ElectrumResult& history) {
    if (const auto* items = std::get_if<ElectrumHistoryItems>(&history))
        return int(items->size());
    const QJsonValue& json = std::get<QJsonValue>(history);
    return json.isArray() ? int(json.toArray().size()) : 0;
}

QString confirmedText(const QJsonObject& balance) {
    const QJsonValue confirmed = balance.contains(QLatin1String("confirmed"))
                                     ? balance.value(QLatin1String("confirmed"))
                                     : *balance.begin();
    return confirmed.isString() ? confirmed.toString() : QString::number(confirmed.toInteger());
}

// Closed however discovery ends.
struct ClientCloser {
    ElectrumClient& client;
    ~ClientCloser() { client.close(); }
};

} // namespace

QList<DerivationType> compareDerivationMethods(const QString& mnemonic) {
    if (isElectrumSegwitPhrase(mnemonic))
        return {DerivationType::electrum};
    return {DerivationType::bip39, DerivationType::electrum};
}

QCoro::Task<QList<DerivationInfo>> getDerivationsFromMnemonic(QString mnemonic, Node node,
                                                              std::optional<QString> passphrase) {
    const auto& table = electrum_derivations();
    const QList<DerivationType> methods = compareDerivationMethods(mnemonic);
    if (methods.size() == 1 && methods.front() == DerivationType::electrum) {
        for (const auto& [type, entries] : table) {
            if (type == DerivationType::electrum && !entries.isEmpty())
                co_return QList<DerivationInfo>{entries.front()};
        }
        co_return QList<DerivationInfo>{};
    }

    ElectrumClient client;
    ClientCloser closer{client};
    co_await client.connectToUri(node.uri(), node.useSSL.value_or(false));
    if (!client.isConnected())
        throw QovaException(QStringLiteral("Could not connect to the node to discover derivations"));

    const btc::Network& network = networkOfNode(node);
    const QString secret = passphrase.value_or(QString());
    QList<DerivationInfo> found;
    for (const auto& [type, entries] : table) {
        std::optional<qvcommon::bip32::ExtendedKey> master;
        try {
            if (type == DerivationType::electrum) {
                const QByteArray seed = co_await mnemonicToSeedBytes(mnemonic, secret);
                master = qvcommon::bip32::ExtendedKey::fromSeed(
                    qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(seed.constData()), seed.size()));
            } else if (type == DerivationType::bip39) {
                const auto seed = qvcommon::bip39::toSeed(mnemonic.toStdString(), secret.toStdString());
                master = qvcommon::bip32::ExtendedKey::fromSeed(seed);
            }
        } catch (const std::exception& e) {
            printV(QStringLiteral("derivationInfoError: ") + QString::fromUtf8(e.what()));
        }
        for (const DerivationInfo& entry : entries) {
            try {
                DerivationInfo info;
                info.derivationType = entry.derivationType;
                info.derivationPath = entry.derivationPath;
                info.scriptType = entry.scriptType;
                info.description = entry.description;
                if (!master)
                    throw QovaException(QStringLiteral("No seed for this derivation type"));
                const QString path = receiveBranchOf(entry.derivationPath.value_or(QString()));
                const auto addressType = addressTypeOfScript(entry.scriptType.value_or(QString()));
                if (!addressType)
                    continue;
                const HdNode branch = master->derivePath(path.toStdString());
                const QString address = generateAddressOfType(*addressType, branch, 0, network);
                const QString scriptHash = electrumScriptHashOfAddress(address, network, *addressType);
                // Only the count is wanted: a long history is decoded as it arrives, never built as JSON.
                const auto history = co_await client.getHistoryEntries(scriptHash);
                const QJsonObject balance = co_await client.getBalance(scriptHash);
                info.balance = balance.isEmpty() ? QStringLiteral("0") : confirmedText(balance);
                info.address = address;
                info.transactionsCount = history ? entryCount(*history) : 0;
                found.append(std::move(info));
            } catch (const std::exception& e) {
                printV(QStringLiteral("derivationInfoError: ") + QString::fromUtf8(e.what()));
                printV(QStringLiteral("derivationInfoStack: ") + entry.derivationPath.value_or(QString()) +
                       QLatin1Char(' ') + entry.scriptType.value_or(QString()));
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const DerivationInfo& a, const DerivationInfo& b) {
        return a.transactionsCount > b.transactionsCount;
    });
    co_return found;
}

} // namespace qv
