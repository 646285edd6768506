#pragma once
// What the home tab's assets and history parts decide before anything is drawn: which tabs a wallet
// gets, the chain's title and badge, how a history date is written (formatters kept per locale), how
// the rows of one date group join into one card, the explorer page of an EVM address, the filter page's
// Swap line, and where a detail row puts its value.

#include "core/crypto_currency.h"
#include "core/wallet_base.h"
#include "dashboard/history_items.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace qv::newui {

// The chain's name as the asset sheet shows it; empty for none.
QString chainTitleFor(WalletType type);
// The chain badge of the wallet's currency: the badge of the currency its tag (else its title) names,
// else its own badge, else empty.
QString chainIconPathFor(const CryptoCurrency& walletCurrency);
// The first two characters (all of a shorter text), for an icon that has no image.
QString leadingLetters(const QString& text);

// The home section's tabs for a wallet, in their order.
enum class AssetsHistoryTab { assets, history, nfts };
bool showsNftTab(const WalletBase& wallet);
std::vector<AssetsHistoryTab> assetsHistoryTabsFor(bool homeScreenSettingsEnabled, const WalletBase& wallet);

// How history dates are written in one locale; the formatters are made once per locale and kept.
class HistoryDateFormat {
public:
    explicit HistoryDateFormat(QLocale locale);
    // Time of day today, "Yesterday, " and the time, the weekday for two to six days ago (and for a
    // date after today), else the day and month (this year) or day, short month and year.
    QString transactionDate(const QDateTime& date, const QDateTime& now) const;
    // A month header: "MMMM yyyy".
    QString monthHeader(const QDateTime& date) const;
    const QLocale& locale() const { return m_locale; }

    // The format shared by every list of the locale.
    static std::shared_ptr<const HistoryDateFormat> forLocale(const QLocale& locale);

private:
    QLocale m_locale;
    QString m_time;
    QString m_weekday;
    QString m_dayMonth;
    QString m_dayMonthYear;
    QString m_monthYear;
};

// How a row of the history joins its neighbours: the rows between two headers form one card.
struct RowJoin {
    bool roundedTop = false;
    bool roundedBottom = false;
    bool showDivider = false;
    friend bool operator==(const RowJoin&, const RowJoin&) = default;
};
bool isDateHeader(const ActionListItem* item);
RowJoin rowJoinAt(const std::vector<ActionListItemPtr>& items, std::size_t index, bool roundFirstRow);

// The address page of an Ethereum or BNB Smart Chain wallet on its explorer; none elsewhere or for an
// address that is not 0x and 40 hex digits.
std::optional<QUrl> explorerAddressPage(std::optional<int> chainId, const QString& address);

// The line under the filter page's Swap row.
enum class SwapLineTone { variant, primary, amber };
struct SwapLine {
    QString text;
    SwapLineTone tone;
};
SwapLine swapProvidersLine(bool displayAllTrades, int enabledProvidersCount);

// A detail value shorter than this stands at the right of its row, a longer one under the label.
constexpr int kInlineValueLimit = 26;
// The pieces of an address value: split at commas and line breaks, trimmed, empty ones dropped; the
// whole value trimmed when none is left.
QStringList addressPieces(const QString& value);

} // namespace qv::newui
