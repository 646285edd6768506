#include "dashboard/dashboard_view_model.h"

#include "app_core/exception_handler.h"
#include "core/balance_card_layout.h"
#include "core/balance_card_style_settings.h"
#include "core/wallet_directories.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "proxies/proxy_globals.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace qv {

namespace {

// Wallet types whose support is being removed from the application.
const QList<WalletType>& deprecatedWalletTypes() {
    static const QList<WalletType> types = {WalletType::zano};
    return types;
}

QString weakSeedResource() {
    QFile file(QStringLiteral(":/assets/text/qovawallet_weak_bitcoin_seeds_hashed_sorted_version1.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw QovaException(QStringLiteral("The weak-seed list cannot be read"));
    return QString::fromUtf8(file.readAll());
}

} // namespace

QList<int> DashboardViewModel::cardAccountIndices() const {
    const auto w = wallet.get();
    if (w->type() == WalletType::monero) {
        QList<int> ids;
        if (monero()) {
            for (const Account& a : monero()->getAccountList(w)->accounts())
                ids.append(a.id);
        }
        return ids;
    }
    if (w->type() == WalletType::bitcoin) {
        QList<int> ids;
        if (const auto list = accountListViewModel.get()) {
            for (const AccountListItem& a : list->accounts())
                ids.append(a.id);
        }
        if (ids.isEmpty())
            ids.append(0);
        ids.append(-2);
        return ids;
    }
    return {-1};
}

int DashboardViewModel::currentCardAccountIndex() const {
    const auto w = wallet.get();
    if (w->type() == WalletType::monero)
        return monero() ? monero()->getCurrentAccount(*w).id : -1;
    if (w->type() == WalletType::bitcoin)
        return lightningMode.get() ? -2 : w->walletInfo()->currentAccountIndex;
    return -1;
}

CardDesign DashboardViewModel::currentCardDesign() const {
    const QList<int> indices = cardAccountIndices();
    const qsizetype p = indices.indexOf(currentCardAccountIndex());
    const auto& designs = cardDesigns.values();
    if (!designs.empty() && p < qsizetype(designs.size()))
        return designs.at(std::size_t(p < 0 ? 0 : p));
    return CardDesign::fromStyleSettings(nullptr, wallet.get()->currency());
}

void DashboardViewModel::startCardDesigns() {
    ExceptionHandler::runGuarded(loadCardDesigns());
}

QCoro::Task<void> DashboardViewModel::loadCardDesigns() {
    const auto alive = m_alive;
    const auto w = reactive::untracked([&] { return wallet.get(); });
    const bool isBitcoin = w->type() == WalletType::bitcoin;
    if (isBitcoin) {
        if (const auto list = reactive::untracked([&] { return accountListViewModel.get(); }))
            co_await list->reload();
        if (!*alive)
            co_return;
    }
    const QList<int> indices = reactive::untracked([&] { return cardAccountIndices(); });
    const qint64 walletInfoId = w->walletInfo()->walletInfoId;
    QList<BalanceCardStyleSettings> rows = BalanceCardStyleSettings::getAll(walletInfoId);
    // A wallet that gained accounts keeps the look its single card had.
    const auto rowOf = [&rows](int index) -> const BalanceCardStyleSettings* {
        const auto it = std::find_if(rows.begin(), rows.end(), [index](const BalanceCardStyleSettings& r) {
            return r.accountIndex == index;
        });
        return it == rows.end() ? nullptr : &*it;
    };
    if (!isBitcoin && indices.contains(0) && !rowOf(0)) {
        if (const BalanceCardStyleSettings* single = rowOf(-1)) {
            const BalanceCardStyleSettings copy = single->copyWith(0);
            copy.insert();
            rows.append(copy);
        }
    }
    QList<int> stacked = indices;
    stacked.removeAll(-2);
    const BalanceCardLayout layout = BalanceCardLayout::resolve(stacked, rows);
    std::vector<CardDesign> designs;
    designs.reserve(std::size_t(indices.size()));
    for (int index : indices) {
        const CryptoCurrency::Ptr currency =
            index == -2 ? CryptoCurrency::deserialize(currency_raw::btcln) : w->currency();
        designs.push_back(CardDesign::fromStyleSettings(rowOf(index), currency));
    }
    std::map<int, int> order;
    for (qsizetype i = 0; i < layout.stack.size(); ++i)
        order[int(i)] = layout.stack.at(i);
    reactive::runInAction([&] {
        cardDesigns.replace(std::move(designs));
        cardOrder.set(order);
    });
    if (layout.orderChanged)
        BalanceCardStyleSettings::setVisibleOrder(walletInfoId, layout.orders());
    const bool multi =
        reactive::untracked([&] { return isMultiAccountsEnabled.get() && !lightningMode.get(); });
    const auto list = reactive::untracked([&] { return accountListViewModel.get(); });
    if (multi && list && !layout.stack.isEmpty()) {
        const auto selected = reactive::untracked([&] { return list->selectedAccount(); });
        if (!selected || !layout.stack.contains(selected->id)) {
            const int last = layout.stack.last();
            for (const AccountListItem& a : reactive::untracked([&] { return list->accounts(); })) {
                if (a.id == last) {
                    co_await list->select(a);
                    break;
                }
            }
        }
    }
}

void DashboardViewModel::loadSeedBackupReminder() {
    const auto w = reactive::untracked([&] { return wallet.get(); });
    reactive::runInAction([&] { showSeedBackupReminder.set(w->walletInfo()->showSeedBackupReminder); });
}

QCoro::Task<void> DashboardViewModel::dismissSeedBackupReminder() {
    reactive::runInAction([&] { showSeedBackupReminder.set(false); });
    // Never fails: a failed save is logged by the record and the flag stays off here.
    reactive::untracked([&] { return wallet.get(); })->walletInfo()->clearSeedBackupReminder();
    co_return;
}

void DashboardViewModel::dismissMwebAd() {
    reactive::runInAction([&] { m_services.settingsStore->mwebAdDismissed.set(true); });
}

QCoro::Task<QList<std::shared_ptr<WalletInfo>>> DashboardViewModel::walletsToBeRemoved() {
    QList<std::shared_ptr<WalletInfo>> out;
    for (const auto& info : WalletInfo::getAll()) {
        if (deprecatedWalletTypes().contains(info->type))
            out.append(info);
    }
    co_return out;
}

QCoro::Task<bool> DashboardViewModel::shouldShowRemovalPopup() {
    const auto all = WalletInfo::getAll();
    const auto key = [](WalletType t) {
        return QStringLiteral("deprecation_popup_viewed_") + walletTypeToDisplayName(t);
    };
    bool unseen = false;
    for (const auto& info : all) {
        if (deprecatedWalletTypes().contains(info->type) &&
            !m_services.preferences->getBool(key(info->type)).value_or(false))
            unseen = true;
    }
    for (WalletType t : deprecatedWalletTypes())
        m_services.preferences->setBool(key(t), true);
    const auto w = reactive::untracked([&] { return wallet.get(); });
    co_return unseen || deprecatedWalletTypes().contains(w->type());
}

namespace {

// "weak_seed_check_" + a wallet's hashed identifier: "<digest of the weak-seed list> weak" or "... strong",
// the weak-seed check's outcome for the wallets of that phrase.
QString weakSeedCheckKey(const QString& hashedWalletIdentifier) {
    return QStringLiteral("weak_seed_check_") + hashedWalletIdentifier;
}

} // namespace

QCoro::Task<QStringList> DashboardViewModel::checkAffectedWallets() {
    QString list;
    try {
        list = m_services.weakSeedList ? m_services.weakSeedList() : weakSeedResource();
    } catch (...) {
        printV(QStringLiteral("Weak-seed check skipped: ") + describeError(std::current_exception()));
        co_return QStringList();
    }
    const QStringList weak = list.split(QLatin1Char('\n'));
    // A wallet's outcome holds for this list only: a list that grows in a later version checks every
    // wallet again.
    const QString listDigest =
        QString::fromLatin1(QCryptographicHash::hash(list.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString weakOutcome = listDigest + QStringLiteral(" weak");
    const QString strongOutcome = listDigest + QStringLiteral(" strong");
    qvprefs::Preferences* preferences = m_services.preferences.get();
    QStringList found;
    for (const auto& info : WalletInfo::getAll()) {
        if (info->type != WalletType::bitcoin)
            continue;
        const QString walletName = info->name;
        // The identifier is made from the wallet's phrase, which never changes: an outcome kept under it
        // is read back instead of opening and decrypting every wallet's file at every start.
        const QString identifier = info->hashedWalletIdentifier.value_or(QString());
        const QString key = identifier.isEmpty() || !preferences ? QString() : weakSeedCheckKey(identifier);
        if (!key.isEmpty()) {
            const std::optional<QString> known = preferences->getString(key);
            if (known == weakOutcome) {
                found.append(walletName);
                continue;
            }
            if (known == strongOutcome)
                continue;
        }
        try {
            const QString password = co_await m_services.keyService->getWalletPassword(walletName);
            const QString path = pathForWallet(walletName, info->type);
            const QString text = co_await m_services.walletFiles->read(path, password);
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            if (!doc.isObject())
                throw QovaException(QStringLiteral("the wallet file is not a JSON object"));
            const QJsonValue mnemonic = doc.object().value(QStringLiteral("mnemonic"));
            bool isWeak = false;
            if (mnemonic.isString()) {
                const QString digest = QString::fromLatin1(
                    QCryptographicHash::hash(mnemonic.toString().toUtf8(), QCryptographicHash::Sha256)
                        .toHex());
                isWeak = weak.contains(digest);
            }
            if (isWeak)
                found.append(walletName);
            if (!key.isEmpty())
                preferences->setString(key, isWeak ? weakOutcome : strongOutcome);
        } catch (...) {
            // One unreadable wallet must not hide the others' result; it is tried again at the next start.
            printV(QStringLiteral("Weak-seed check skipped wallet ") + walletName + QStringLiteral(": ") +
                   describeError(std::current_exception()));
        }
    }
    co_return found;
}

} // namespace qv
