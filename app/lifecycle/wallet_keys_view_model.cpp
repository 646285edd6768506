#include "lifecycle/wallet_keys_view_model.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/wallet_info.h"
#include "lifecycle/proxy_access.h"
#include "lifecycle/restore_from_qr_code.h"
#include "proxies/proxy_globals.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qv {

namespace {

using wallet_keys::StandartListItem;

std::shared_ptr<WalletBase> requireCurrentWallet(const AppStore& store) {
    auto wallet = store.wallet.get();
    if (!wallet)
        throw std::logic_error("The keys page needs a current wallet");
    return wallet;
}

QString hardwareName(HardwareWalletType type) {
    switch (type) {
    case HardwareWalletType::ledger:
        return QStringLiteral("Ledger");
    case HardwareWalletType::bitbox:
        return QStringLiteral("BitBox");
    case HardwareWalletType::trezor:
        return QStringLiteral("Trezor");
    default:
        return {};
    }
}

QString titleFor(const WalletInfo& info) {
    const QString typeName = info.type == WalletType::none ? QString() : walletTypeToDisplayName(info.type);
    QString title = typeName + QStringLiteral(" Wallet Recovery ");
    if (info.isHardwareWallet() && info.hardwareWalletType)
        title += QStringLiteral(" (") + hardwareName(*info.hardwareWalletType) + QLatin1Char(')');
    return title;
}

QString entry(const QList<QPair<QString, QString>>& map, const char* name, bool* present = nullptr) {
    for (const auto& [key, value] : map) {
        if (key == QLatin1String(name)) {
            if (present)
                *present = true;
            return value;
        }
    }
    if (present)
        *present = false;
    return {};
}

std::vector<StandartListItem> bitcoinRows(const QList<QPair<QString, QString>>& keys) {
    std::vector<StandartListItem> rows;
    const std::pair<const char*, const char*> whenNotEmpty[] = {
        {"Master fingerprint", "masterFingerprint"}, {"WIF", "wif"}, {"Private key", "privateKey"}};
    for (const auto& [title, name] : whenNotEmpty) {
        const QString value = entry(keys, name);
        if (!value.isEmpty())
            rows.push_back({QLatin1String(title), value, std::nullopt});
    }
    const std::pair<const char*, const char*> whenPresent[] = {{"Public key", "publicKey"}, {"xPub", "xpub"}};
    for (const auto& [title, name] : whenPresent) {
        bool present = false;
        const QString value = entry(keys, name, &present);
        if (present)
            rows.push_back({QLatin1String(title), value, std::nullopt});
    }
    return rows;
}

std::vector<StandartListItem> keyMapRows(const QList<QPair<QString, QString>>& keys,
                                         const QString& typeName) {
    struct Row {
        const char* entry;
        const char* title;
        const char* suffix;
    };
    static const Row rows[] = {
        {"primaryAddress", "Primary Address", "_wallet_primary_address_item_key"},
        {"publicSpendKey", "Spend key (public)", "_wallet_public_spend_key_item_key"},
        {"privateSpendKey", "Spend key (private)", "_wallet_private_spend_key_item_key"},
        {"publicViewKey", "View key (public)", "_wallet_public_view_key_item_key"},
        {"privateViewKey", "View key (private)", "_wallet_private_view_key_item_key"},
        {"tsk", "Transparent Secret Key", "_wallet_transparent_secret_key_item_key"},
        {"uvk", "Unified View Key", "_wallet_unified_view_key_item_key"},
    };
    std::vector<StandartListItem> result;
    for (const Row& row : rows) {
        const QString value = entry(keys, row.entry);
        if (!value.isEmpty())
            result.push_back({QLatin1String(row.title), value, typeName + QLatin1String(row.suffix)});
    }
    return result;
}

QStringList splitWords(const QString& phrase) {
    if (phrase.isEmpty())
        return {};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return phrase.split(blanks);
}

// The languages of the polyseed word lists by their English names; a 12-word phrase's words are in the
// first list that holds them all (the English list is the BIP-39 one).
QString phraseLanguage(Monero& proxy, const QStringList& words) {
    static const char* const languages[] = {"English",
                                            "Japanese",
                                            "Korean",
                                            "Spanish",
                                            "French",
                                            "Italian",
                                            "Czech",
                                            "Portuguese",
                                            "Chinese (Simplified)",
                                            "Chinese (Traditional)"};
    for (const char* language : languages) {
        const QStringList list =
            proxy.getMoneroWordList(QStringLiteral("POLYSEED_") + QLatin1String(language));
        const QSet<QString> known(list.begin(), list.end());
        if (!known.isEmpty() && std::all_of(words.begin(), words.end(),
                                            [&](const QString& word) { return known.contains(word); }))
            return QLatin1String(language);
    }
    // Words of no list: the library's own language.
    return QStringLiteral("English");
}

} // namespace

QString walletUriScheme(WalletType type) {
    switch (type) {
    case WalletType::none:
        throw BadWalletTypeException(QStringLiteral("Unexpected wallet type: ") + enumToString(type) +
                                     QStringLiteral(" for wallet keys"));
    case WalletType::bitcoinCash:
        return QStringLiteral("bitcoincash-wallet");
    default:
        return enumToString(type).section(QLatin1Char('.'), 1) + QStringLiteral("-wallet");
    }
}

WalletKeysViewModel::WalletKeysViewModel(std::shared_ptr<AppStore> appStore)
    : m_appStore(std::move(appStore)), m_wallet(requireCurrentWallet(*m_appStore)) {
    const WalletInfo& info = *m_wallet->walletInfo();
    m_walletTypeName = enumToString(info.type).section(QLatin1Char('.'), 1);
    m_walletRecordRestoreHeight = info.restoreHeight;
    _title.set(titleFor(info));
    populateKeysItems();
    m_reaction = reactive::reaction([store = m_appStore] { return store->wallet.get(); },
                                    [this](const std::shared_ptr<WalletBase>&) { populateKeysItems(); },
                                    {.name = "WalletKeysViewModelBase.items"});
}

void WalletKeysViewModel::populateKeysItems() {
    reactive::runInAction([this] {
        items.clear();
        silentPaymentsItems.clear();
        const WalletType type = m_wallet->type();
        switch (type) {
        case WalletType::monero:
            items.append(keyMapRows(requireProxy(monero(), type).getKeys(*m_wallet), m_walletTypeName));
            return;
        case WalletType::zcash:
            items.append(keyMapRows(requireProxy(zcash(), type).getKeys(*m_wallet), m_walletTypeName));
            return;
        case WalletType::bitcoin:
        case WalletType::litecoin:
        case WalletType::bitcoinCash:
        case WalletType::dogecoin: {
            // The keys of the wallet that is current now, as the rows are rebuilt on each change.
            auto current = m_appStore->wallet.get();
            // Closed in the meantime (the page is going away): no rows.
            if (!current)
                return;
            Bitcoin& proxy = requireProxy(bitcoin(), type);
            items.append(bitcoinRows(proxy.getWalletKeys(*current)));
            if (type == WalletType::bitcoin)
                silentPaymentsItems.append(
                    keyMapRows(proxy.getSilentPaymentKeys(*current), m_walletTypeName));
            return;
        }
        case WalletType::none:
        case WalletType::haven:
            return;
        default:
            if (const auto key = m_wallet->privateKey(); key && !key->isEmpty())
                items.push_back({QStringLiteral("Private key"), *key,
                                 m_walletTypeName + QStringLiteral("_wallet_private_key_item_key")});
            return;
        }
    });
}

QString WalletKeysViewModel::seed() const {
    return m_wallet->seed();
}

QStringList WalletKeysViewModel::seedSplit() const {
    return splitWords(seed());
}

bool WalletKeysViewModel::isLegacySeedOnly() const {
    if (m_wallet->type() != WalletType::monero || seed().isEmpty())
        return false;
    // Without a polyseed codec here, a 16-word phrase stands for a polyseed.
    const qsizetype words = seed().split(QLatin1Char(' ')).size();
    return words != 12 && words != 16;
}

QString WalletKeysViewModel::legacySeed() const {
    if (!m_legacySeed) {
        const QStringList words = seedSplit();
        const bool hasLegacyForm =
            m_wallet->type() == WalletType::monero && !words.isEmpty() && !isLegacySeedOnly();
        if (!hasLegacyForm) {
            m_legacySeed = QString();
        } else {
            Monero& proxy = requireProxy(monero(), m_wallet->type());
            m_legacySeed = proxy.getSeedLegacy(*m_wallet, phraseLanguage(proxy, words));
        }
    }
    return *m_legacySeed;
}

QStringList WalletKeysViewModel::legacySeedSplit() const {
    return splitWords(legacySeed());
}

bool WalletKeysViewModel::twentyFiveWordsNeedTheOffset() const {
    return m_wallet->type() == WalletType::monero && !passphrase().isEmpty();
}

QString WalletKeysViewModel::passphrase() const {
    return m_wallet->passphrase();
}

bool WalletKeysViewModel::isBitcoin() const {
    return m_wallet->type() == WalletType::bitcoin;
}

bool WalletKeysViewModel::shouldShowHeightBox() const {
    return m_wallet->type() == WalletType::bitcoin || m_wallet->type() == WalletType::zcash;
}

QCoro::Task<std::optional<QString>> WalletKeysViewModel::restoreHeight() {
    const WalletType type = m_wallet->type();
    if (type == WalletType::zcash) {
        bool present = false;
        const QString height =
            entry(requireProxy(zcash(), type).getKeys(*m_wallet), "restoreHeight", &present);
        co_return present ? std::optional<QString>(height) : std::nullopt;
    }
    if (type == WalletType::monero) {
        const std::optional<int> height = requireProxy(monero(), type).restoreHeight(*m_wallet);
        co_return height ? std::optional<QString>(QString::number(*height)) : std::nullopt;
    }
    if (m_walletRecordRestoreHeight == 0)
        co_return std::nullopt;
    co_return QString::number(m_walletRecordRestoreHeight);
}

QCoro::Task<QString> WalletKeysViewModel::getUrl() {
    const QString scheme = walletUriScheme(m_wallet->type());
    QList<QPair<QString, QString>> parameters;
    const QString phrase = seed();
    if (!phrase.isEmpty())
        parameters.append({QStringLiteral("seed"), phrase});
    else if (const auto key = m_wallet->privateKey(); key && !key->isEmpty())
        parameters.append({QStringLiteral("private_key"), *key});
    const auto height = co_await restoreHeight();
    if (height)
        parameters.append({QStringLiteral("height"), *height});
    if (const QString pass = passphrase(); !pass.isNull())
        parameters.append({QStringLiteral("passphrase"), pass});
    co_return scheme + QStringLiteral(":?") + encodeQueryParameters(parameters);
}

} // namespace qv
