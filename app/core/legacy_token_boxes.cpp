#include "core/legacy_token_boxes.h"

#include "core/box_fields.h"
#include "core/crypto_currency.h"
#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"

#include <utility>
#include <vector>

namespace qv {

using namespace boxfields;
using qvbox::Value;

namespace {

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Wallet names grouped by their box stem (the name with every blank replaced by "_"); names that
// differ only there share a stem, and each token of that stem's box goes to every one of them.
std::vector<std::pair<QString, QStringList>> stems(const QList<std::shared_ptr<WalletInfo>>& wallets,
                                                   std::initializer_list<WalletType> types) {
    std::vector<std::pair<QString, QStringList>> out;
    for (const auto& w : wallets) {
        if (std::find(types.begin(), types.end(), w->type) == types.end())
            continue;
        QString stem = w->name;
        stem.replace(QLatin1Char(' '), QLatin1Char('_'));
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == stem; });
        if (it == out.end())
            out.emplace_back(stem, QStringList{w->name});
        else if (!it->second.contains(w->name))
            it->second.append(w->name);
    }
    return out;
}

template <class Adapter> void registerOnce(qvbox::BoxStore& store) {
    auto adapter = std::make_shared<Adapter>();
    if (!store.isAdapterRegistered(adapter->typeId()))
        store.registerAdapter(adapter);
}

// One record per contract address in lower case, in the order the addresses first occur, with the
// keys of every record merged into it.
struct Merged {
    legacy::Erc20Token token;
    std::vector<qvbox::Key> keys;
};

std::vector<Merged> mergeByLowercaseContract(qvbox::Box& box) {
    std::vector<Merged> groups;
    for (const qvbox::Key& key : box.keys()) {
        const auto value = box.get(key);
        if (!value)
            continue;
        const auto r = value->as<legacy::Erc20Token>();
        if (!r)
            throw qvbox::TypeMismatch("not an ERC-20 token record");
        const QString lower = r->contractAddress.toLower();
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Merged& m) { return m.token.contractAddress.toLower() == lower; });
        if (it == groups.end()) {
            groups.push_back(Merged{*r, {key}});
            continue;
        }
        const legacy::Erc20Token& earlier = it->token;
        legacy::Erc20Token merged;
        merged.name = r->name;
        merged.symbol = r->symbol;
        merged.decimal = r->decimal;
        merged.contractAddress = lower;
        merged.enabled = r->enabled || earlier.enabled;
        merged.iconPath = (r->iconPath && !r->iconPath->isEmpty()) ? r->iconPath : earlier.iconPath;
        merged.tag = r->tag ? r->tag : earlier.tag;
        merged.isPotentialScam = r->isPotentialScam || earlier.isPotentialScam;
        it->token = std::move(merged);
        it->keys.push_back(key);
    }
    return groups;
}

void saveErc20(const legacy::Erc20Token& t, const QString& walletName, int chainId) {
    Erc20Token(Erc20Token::Args{t.contractAddress,
                                t.decimal,
                                t.name,
                                t.symbol,
                                chainId,
                                t.enabled,
                                {},
                                t.iconPath,
                                0,
                                t.isPotentialScam,
                                t.tag,
                                walletName})
        .save();
}

struct EvmChain {
    const char* boxSuffix;
    int chainId;
};
constexpr EvmChain kEvmChains[] = {{"EthereumErc20Tokens", 1},
                                   {"PolygonErc20Tokens", 137},
                                   {"BaseErc20Tokens", 8453},
                                   {"ArbitrumErc20Tokens", 42161},
                                   {"BscErc20Tokens", 56}};

// Moves the records of one box to every given wallet name in key order and deletes the box.
template <class Record, class Save>
void moveBox(qvbox::BoxStore& store, const QString& boxName, const QStringList& names, Save save) {
    const std::string name = boxName.toStdString();
    auto box = store.openBox(name);
    for (const qvbox::Key& key : box->keys()) {
        const auto value = box->get(key);
        if (!value)
            continue;
        const auto record = value->as<Record>();
        if (!record)
            throw qvbox::TypeMismatch("box holds another kind of record");
        for (const QString& walletName : names)
            save(*record, walletName);
        box->remove(key);
    }
    store.deleteBoxFromDisk(name);
}

} // namespace

legacy::Erc20Token Erc20TokenAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    legacy::Erc20Token t;
    t.name = requiredText(f, 0, "Erc20Token", "name");
    t.symbol = requiredText(f, 1, "Erc20Token", "symbol");
    t.contractAddress = requiredText(f, 2, "Erc20Token", "contractAddress");
    t.decimal = int(requiredInt(f, 3, "Erc20Token", "decimal"));
    t.enabled = boolOr(f, 4, true);
    t.iconPath = optionalText(f, 5);
    t.tag = optionalText(f, 6);
    t.isPotentialScam = boolOr(f, 7, false);
    return t;
}

void Erc20TokenAdapter::write(qvbox::BinaryWriter& writer, const legacy::Erc20Token& t) const {
    qvbox::writeFields(writer, {{0, text(t.name)},
                                {1, text(t.symbol)},
                                {2, text(t.contractAddress)},
                                {3, t.decimal},
                                {4, t.enabled},
                                {5, text(t.iconPath)},
                                {6, text(t.tag)},
                                {7, t.isPotentialScam}});
}

legacy::SPLToken SPLTokenAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    legacy::SPLToken t;
    t.name = requiredText(f, 0, "SPLToken", "name");
    t.symbol = requiredText(f, 1, "SPLToken", "symbol");
    t.mintAddress = requiredText(f, 2, "SPLToken", "mintAddress");
    t.decimal = int(requiredInt(f, 3, "SPLToken", "decimal"));
    t.enabled = boolOr(f, 4, true);
    t.mint = requiredText(f, 5, "SPLToken", "mint");
    t.iconPath = optionalText(f, 6);
    t.tag = optionalText(f, 7);
    t.isPotentialScam = boolOr(f, 8, false);
    return t;
}

void SPLTokenAdapter::write(qvbox::BinaryWriter& writer, const legacy::SPLToken& t) const {
    qvbox::writeFields(writer, {{0, text(t.name)},
                                {1, text(t.symbol)},
                                {2, text(t.mintAddress)},
                                {3, t.decimal},
                                {4, t.enabled},
                                {5, text(t.mint)},
                                {6, text(t.iconPath)},
                                {7, text(t.tag)},
                                {8, t.isPotentialScam}});
}

legacy::TronToken TronTokenAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    legacy::TronToken t;
    t.name = requiredText(f, 0, "TronToken", "name");
    t.symbol = requiredText(f, 1, "TronToken", "symbol");
    t.contractAddress = requiredText(f, 2, "TronToken", "contractAddress");
    t.decimal = int(requiredInt(f, 3, "TronToken", "decimal"));
    t.enabled = boolOr(f, 4, true);
    t.iconPath = optionalText(f, 5);
    t.tag = optionalText(f, 6);
    t.isPotentialScam = boolOr(f, 7, false);
    return t;
}

void TronTokenAdapter::write(qvbox::BinaryWriter& writer, const legacy::TronToken& t) const {
    qvbox::writeFields(writer, {{0, text(t.name)},
                                {1, text(t.symbol)},
                                {2, text(t.contractAddress)},
                                {3, t.decimal},
                                {4, t.enabled},
                                {5, text(t.iconPath)},
                                {6, text(t.tag)},
                                {7, t.isPotentialScam}});
}

QCoro::Task<void> legacy::Erc20Token::migrateAllToSqlite(qvbox::BoxStore& store,
                                                         QList<std::shared_ptr<WalletInfo>> wallets) {
    try {
        registerOnce<Erc20TokenAdapter>(store);
        const auto evmStems = stems(wallets, {WalletType::ethereum, WalletType::polygon, WalletType::base,
                                              WalletType::arbitrum, WalletType::bsc});
        QStringList ethereumWallets;
        for (const auto& w : wallets) {
            if (w->type == WalletType::ethereum)
                ethereumWallets.append(w->name);
        }
        // The older box shared by all Ethereum wallets; without an Ethereum wallet it is left alone.
        if (store.boxExists("Erc20Tokens") && !ethereumWallets.isEmpty()) {
            try {
                auto box = store.openBox("Erc20Tokens");
                for (const Merged& m : mergeByLowercaseContract(*box)) {
                    for (const QString& name : ethereumWallets)
                        saveErc20(m.token, name, 1);
                    box->removeAll(m.keys);
                }
                store.deleteBoxFromDisk("Erc20Tokens");
            } catch (const std::exception& e) {
                coreLog(QStringLiteral("Error migrating legacy global erc20 token box: %1, continuing anyway")
                            .arg(errorText(e)));
            }
        }
        for (const auto& [stem, names] : evmStems) {
            for (const EvmChain& chain : kEvmChains) {
                const QString boxName = stem + QLatin1Char('_') + QLatin1String(chain.boxSuffix);
                if (!store.boxExists(boxName.toStdString()))
                    continue;
                try {
                    auto box = store.openBox(boxName.toStdString());
                    for (const Merged& m : mergeByLowercaseContract(*box)) {
                        for (const QString& name : names)
                            saveErc20(m.token, name, chain.chainId);
                        box->removeAll(m.keys);
                    }
                    store.deleteBoxFromDisk(boxName.toStdString());
                } catch (const std::exception& e) {
                    coreLog(QStringLiteral("Error migrating erc20 token box %1: %2, continuing anyway")
                                .arg(boxName, errorText(e)));
                }
            }
        }
    } catch (const std::exception& e) {
        coreLog(QStringLiteral("Error migrating erc20 tokens: %1, continuing anyway").arg(errorText(e)));
    }
    co_return;
}

QCoro::Task<void> legacy::SPLToken::migrateAllToSqlite(qvbox::BoxStore& store,
                                                       QList<std::shared_ptr<WalletInfo>> wallets) {
    try {
        registerOnce<SPLTokenAdapter>(store);
        for (const auto& [stem, names] : stems(wallets, {WalletType::solana})) {
            const QString boxName = stem + QStringLiteral("_SPLTokens");
            if (!store.boxExists(boxName.toStdString()))
                continue;
            try {
                moveBox<legacy::SPLToken>(store, boxName, names,
                                          [](const legacy::SPLToken& t, const QString& name) {
                                              qv::SPLToken(qv::SPLToken::Args{t.decimal,
                                                                              t.mint,
                                                                              t.mintAddress,
                                                                              t.name,
                                                                              t.symbol,
                                                                              t.enabled,
                                                                              {},
                                                                              t.iconPath,
                                                                              0,
                                                                              t.isPotentialScam,
                                                                              t.tag,
                                                                              name})
                                                  .save();
                                          });
            } catch (const std::exception& e) {
                coreLog(QStringLiteral("Error migrating spl token box %1: %2, continuing anyway")
                            .arg(boxName, errorText(e)));
            }
        }
    } catch (const std::exception& e) {
        coreLog(QStringLiteral("Error migrating spl tokens: %1, continuing anyway").arg(errorText(e)));
    }
    co_return;
}

QCoro::Task<void> legacy::TronToken::migrateAllToSqlite(qvbox::BoxStore& store,
                                                        QList<std::shared_ptr<WalletInfo>> wallets) {
    try {
        registerOnce<TronTokenAdapter>(store);
        for (const auto& [stem, names] : stems(wallets, {WalletType::tron})) {
            const QString boxName = stem + QStringLiteral("_TronTokens");
            if (!store.boxExists(boxName.toStdString()))
                continue;
            try {
                moveBox<legacy::TronToken>(
                    store, boxName, names, [](const legacy::TronToken& t, const QString& name) {
                        qv::TronToken(qv::TronToken::Args{t.contractAddress, t.decimal, t.name, t.symbol,
                                                          t.enabled, t.iconPath, 0, t.isPotentialScam, t.tag,
                                                          name})
                            .save();
                    });
            } catch (const std::exception& e) {
                coreLog(QStringLiteral("Error migrating tron token box %1: %2, continuing anyway")
                            .arg(boxName, errorText(e)));
            }
        }
    } catch (const std::exception& e) {
        coreLog(QStringLiteral("Error migrating tron tokens: %1, continuing anyway").arg(errorText(e)));
    }
    co_return;
}

namespace {

QList<std::shared_ptr<WalletInfo>> allWallets() {
    return WalletInfo::getAll();
}

} // namespace

QCoro::Task<void> performErc20TokenBoxMigration(qvbox::BoxStore& store) {
    QList<std::shared_ptr<WalletInfo>> wallets;
    try {
        wallets = allWallets();
    } catch (const std::exception& e) {
        coreLog(QStringLiteral("Error migrating erc20 tokens: %1, continuing anyway").arg(errorText(e)));
        co_return;
    }
    co_await legacy::Erc20Token::migrateAllToSqlite(store, wallets);
}

QCoro::Task<void> performSplTokenBoxMigration(qvbox::BoxStore& store) {
    QList<std::shared_ptr<WalletInfo>> wallets;
    try {
        wallets = allWallets();
    } catch (const std::exception& e) {
        coreLog(QStringLiteral("Error migrating spl tokens: %1, continuing anyway").arg(errorText(e)));
        co_return;
    }
    co_await legacy::SPLToken::migrateAllToSqlite(store, wallets);
}

QCoro::Task<void> performTronTokenBoxMigration(qvbox::BoxStore& store) {
    QList<std::shared_ptr<WalletInfo>> wallets;
    try {
        wallets = allWallets();
    } catch (const std::exception& e) {
        coreLog(QStringLiteral("Error migrating tron tokens: %1, continuing anyway").arg(errorText(e)));
        co_return;
    }
    co_await legacy::TronToken::migrateAllToSqlite(store, wallets);
}

} // namespace qv
