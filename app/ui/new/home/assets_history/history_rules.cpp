#include "ui/new/home/assets_history/history_rules.h"

#include "core/wallet_type.h"
#include "dashboard/date_section_items.h"
#include "l10n/texts.h"

#include <QMutex>
#include <QRegularExpression>

#include <map>

namespace qv::newui {

QString chainTitleFor(WalletType type) {
    // The asset sheet names a chain as the wallet type's display name (empty for none).
    return walletTypeToDisplayName(type);
}

QString chainIconPathFor(const CryptoCurrency& walletCurrency) {
    const QString lookup = walletCurrency.tag().value_or(walletCurrency.title());
    try {
        const CryptoCurrency::Ptr found = CryptoCurrency::fromString(lookup);
        if (found && found->chainIconPath() && !found->chainIconPath()->isEmpty())
            return *found->chainIconPath();
    } catch (const std::exception&) {
        // An unknown network name falls back to the currency's own badge.
    }
    return walletCurrency.chainIconPath().value_or(QString());
}

QString leadingLetters(const QString& text) {
    return text.left(2);
}

bool showsNftTab(const WalletBase& wallet) {
    if (const std::optional<int> chain = wallet.chainId())
        return *chain == 1 || *chain == 56 || *chain == 137 || *chain == 8453 || *chain == 42161;
    return wallet.type() == WalletType::solana;
}

std::vector<AssetsHistoryTab> assetsHistoryTabsFor(bool homeScreenSettingsEnabled, const WalletBase& wallet) {
    std::vector<AssetsHistoryTab> tabs;
    if (homeScreenSettingsEnabled)
        tabs.push_back(AssetsHistoryTab::assets);
    tabs.push_back(AssetsHistoryTab::history);
    if (showsNftTab(wallet))
        tabs.push_back(AssetsHistoryTab::nfts);
    return tabs;
}

// ---- dates ----

HistoryDateFormat::HistoryDateFormat(QLocale locale)
    : m_locale(std::move(locale)), m_time(QStringLiteral("HH:mm")), m_weekday(QStringLiteral("dddd")),
      m_dayMonth(QStringLiteral("d MMMM")), m_dayMonthYear(QStringLiteral("d MMM yyyy")),
      m_monthYear(QStringLiteral("MMMM yyyy")) {}

QString HistoryDateFormat::transactionDate(const QDateTime& date, const QDateTime& now) const {
    // Converting asks the system's time zone (a file read) each time; local dates need none.
    const QDateTime local = date.timeSpec() == Qt::LocalTime ? date : date.toLocalTime();
    const QDate today = (now.timeSpec() == Qt::LocalTime ? now : now.toLocalTime()).date();
    const QString time = m_locale.toString(local.time(), m_time);
    const qint64 days = local.date().daysTo(today);
    const QString sep = QStringLiteral(", ");
    if (days == 0)
        return time;
    if (days == 1)
        return S::current().yesterday() + sep + time;
    if (days > 6) {
        const QString& pattern = local.date().year() == today.year() ? m_dayMonth : m_dayMonthYear;
        return m_locale.toString(local.date(), pattern) + sep + time;
    }
    return m_locale.toString(local.date(), m_weekday) + sep + time;
}

QString HistoryDateFormat::monthHeader(const QDateTime& date) const {
    return m_locale.toString(date.date(), m_monthYear);
}

std::shared_ptr<const HistoryDateFormat> HistoryDateFormat::forLocale(const QLocale& locale) {
    // The UI thread asks; the lock only keeps a benchmark or a worker from tearing the map.
    static QMutex mutex;
    static std::map<QString, std::shared_ptr<const HistoryDateFormat>> formats;
    const QMutexLocker lock(&mutex);
    auto& slot = formats[locale.bcp47Name() + QLatin1Char('|') + locale.name()];
    if (!slot)
        slot = std::make_shared<const HistoryDateFormat>(locale);
    return slot;
}

// ---- rows ----

bool isDateHeader(const ActionListItem* item) {
    return dynamic_cast<const DateSectionItem*>(item) != nullptr;
}

RowJoin rowJoinAt(const std::vector<ActionListItemPtr>& items, std::size_t index, bool roundFirstRow) {
    const bool startsGroup = index == 0 || isDateHeader(items[index - 1].get());
    const bool endsGroup = index + 1 >= items.size() || isDateHeader(items[index + 1].get());
    RowJoin join;
    join.roundedBottom = endsGroup;
    join.roundedTop = roundFirstRow && startsGroup;
    join.showDivider = !endsGroup;
    return join;
}

std::optional<QUrl> explorerAddressPage(std::optional<int> chainId, const QString& address) {
    static const QRegularExpression evmAddress(QStringLiteral("^0x[0-9a-fA-F]{40}$"));
    if (!chainId || !evmAddress.match(address).hasMatch())
        return std::nullopt;
    QString host;
    if (*chainId == 56)
        host = QStringLiteral("bscscan.com");
    else if (*chainId == 1)
        host = QStringLiteral("etherscan.io");
    else
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/address/") + address);
    return url;
}

SwapLine swapProvidersLine(bool displayAllTrades, int enabledProvidersCount) {
    if (displayAllTrades)
        return {S::current().manage_providers(), SwapLineTone::variant};
    if (enabledProvidersCount != 0)
        return {QString::number(enabledProvidersCount) + QStringLiteral(" Providers"), SwapLineTone::primary};
    return {S::current().no_providers_selected(), SwapLineTone::amber};
}

QStringList addressPieces(const QString& value) {
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    QStringList pieces;
    for (const QString& piece : value.split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces << trimmed;
    }
    if (pieces.isEmpty())
        pieces << value.trimmed();
    return pieces;
}

} // namespace qv::newui
