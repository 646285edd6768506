#pragma once
// What the asset pickers decide without a widget: the arguments a caller opens them with, how a network
// is named, which currencies are trusted stablecoins, how a query matches, where an asset's balance is
// found, and which currencies each section of the sheet lists and which one carries the mark.

#include "core/crypto_currency.h"
#include "core/wallet_type.h"

#include <QString>

#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qv {

class FiatCurrency;

struct CurrencyPickerBalance {
    QString amountText;              // the amount, a blank and the symbol, shown as it is
    std::optional<QString> fiatText; // the fiat amount, a blank and the fiat code
    std::optional<double> fiatValue; // the fiat amount, to sort by
};

// Balances in the caller's order; looked up with the currencies' own equality and hash.
using CurrencyPickerBalanceMap = std::vector<std::pair<CryptoCurrency::Ptr, CurrencyPickerBalance>>;

enum class RecentsSource { none = 0, trades = 1, orders = 2 };

struct CurrencyPickerArgs {
    CryptoCurrency::Ptr selectedCurrency;
    std::vector<CryptoCurrency::Ptr> currencies;
    std::optional<WalletType> network;
    bool showStablecoins = false;
    // Receives the user's choice before the sheet closes.
    std::function<void(const CryptoCurrency::Ptr&)> onSelected;
    // The label at the right of a row and on pills; the ticker when unset.
    std::function<QString(const CryptoCurrency&)> symbolFor;
    std::optional<CurrencyPickerBalanceMap> balanceByAsset;
    RecentsSource recentsSource = RecentsSource::none;
    bool useSingleNetworkLayout = false;

    QString symbolOf(const CryptoCurrency& currency) const {
        return symbolFor ? symbolFor(currency) : currency.title();
    }
};

using CurrencySet = std::unordered_set<CryptoCurrency::Ptr, CryptoCurrencyPtrHash, CryptoCurrencyPtrEqual>;

// ---- names, matching, stablecoins, balances ----

// The network's name of a wallet type; the empty text for none.
QString chainNameForWalletType(WalletType type);
// "Lightning" for Bitcoin Lightning (and the tokens that equal it), the tag of a currency without a
// wallet type, else its wallet type's chain name.
QString chainNameForCurrency(const CryptoCurrency& currency);
// The query is trimmed by the caller; an empty one matches everything.
bool currencyMatchesQuery(const CryptoCurrency& currency, const QString& query);
// The upper-cased symbols of the table's stablecoins, built once.
const std::unordered_set<QString>& builtInStablecoinSymbols();
bool hasBuiltInStablecoinSymbol(const CryptoCurrency& currency);
bool isTrustedStablecoin(const CryptoCurrency& currency);
std::optional<CurrencyPickerBalance> balanceForAsset(const std::optional<CurrencyPickerBalanceMap>& map,
                                                     const CryptoCurrency::Ptr& asset);
// Adds the default tokens of Base, Arbitrum and Polygon that the list lacks (by symbol and network);
// nothing without the EVM family.
void appendEvmDefaultTokens(std::vector<CryptoCurrency::Ptr>& list);

// ---- the multi-network layout ----

enum class PickerSection { recents, stablecoins, cryptocurrencies, moreCryptocurrencies, xstocks, allAssets };

// The wallet types holding at least two of the currencies, in first-occurrence order.
std::vector<WalletType> pickerNetworks(const std::vector<CryptoCurrency::Ptr>& currencies);
// A tagged currency needs a wallet type to be listed.
bool hasSupportedChain(const CryptoCurrency& currency);
// The offered currencies that pass the chain, query (trimmed here) and network tests, in order.
std::vector<CryptoCurrency::Ptr> visiblePickerItems(const std::vector<CryptoCurrency::Ptr>& currencies,
                                                    const QString& query,
                                                    std::optional<WalletType> selectedNetwork);

struct PickerSections {
    std::vector<CryptoCurrency::Ptr> recents;
    std::vector<CryptoCurrency::Ptr> stablecoins;
    std::vector<CryptoCurrency::Ptr> cryptocurrencies;
    std::vector<CryptoCurrency::Ptr> moreCryptocurrencies; // sorted by name
    std::vector<CryptoCurrency::Ptr> xstocks;
    std::vector<CryptoCurrency::Ptr> allAssets; // sorted by name
    // The one section that marks the selection; none without a selection.
    std::optional<PickerSection> markedSection;
};

struct PickerSectionsInput {
    const std::vector<CryptoCurrency::Ptr>& visible;
    const std::vector<CryptoCurrency::Ptr>& recents;
    bool recentsLoaded = false;
    bool showStablecoins = false;
    CryptoCurrency::Ptr selected;
    const CurrencySet& natives;
};
PickerSections buildPickerSections(const PickerSectionsInput& input);

// Only the sections' lists that open expanded: the selection at position 3 or later.
int positionOf(const std::vector<CryptoCurrency::Ptr>& list, const CryptoCurrency::Ptr& currency);
// The chip of a row (none: no chip) and the path of its network badge (none: no badge).
std::optional<QString> chainPillLabelFor(const CryptoCurrency::Ptr& currency, const CurrencySet& natives);
std::optional<QString> chainBadgePathFor(const CryptoCurrency::Ptr& currency, const CurrencySet& natives);
// The offered trusted stablecoins with the tapped one's symbol and a wallet type, narrowed to the chosen
// network unless that leaves none.
std::vector<CryptoCurrency::Ptr> stablecoinCandidates(const std::vector<CryptoCurrency::Ptr>& currencies,
                                                      const CryptoCurrency& tapped,
                                                      std::optional<WalletType> selectedNetwork);

// ---- the single-network layout ----

struct SingleNetworkItems {
    CryptoCurrency::Ptr native;
    bool nativeShown = false;
    std::vector<CryptoCurrency::Ptr> tokens; // by fiat value, highest first; ties keep the offer's order
};
SingleNetworkItems singleNetworkItems(const CurrencyPickerArgs& args, const QString& query);

// ---- the fiat picker ----

// Every fiat currency by lower-cased full name.
const std::vector<const FiatCurrency*>& fiatCurrenciesByName();
bool fiatMatchesQuery(const FiatCurrency& currency, const QString& query);
// USD, EUR, GBP, JPY, CNY without the selected one.
std::vector<const FiatCurrency*> popularFiatCurrencies(const FiatCurrency* selected);

} // namespace qv
