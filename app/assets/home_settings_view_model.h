#pragma once
// The token list of the current wallet for its settings pages: its tokens with their switches (searched
// and in the dashboard's balance order), the favourite token and the combined-balance choice kept in
// the wallet record, metadata look-ups and the checks that mark a custom token as a potential scam, and
// adding and deleting custom tokens. Its reactions live as long as it does: they follow the balance view
// model's wallet and end with the view model.

#include "assets/erc20_token_info_moralis.h"
#include "dashboard/balance_view_model.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class FiatConversionService;

class HomeSettingsViewModel {
public:
    // `prices`: the fiat service that prices a newly added token; none leaves it without a price.
    HomeSettingsViewModel(std::shared_ptr<SettingsStore> settingsStore,
                          std::shared_ptr<BalanceViewModel> balanceViewModel,
                          std::shared_ptr<FiatConversionService> prices);
    ~HomeSettingsViewModel();
    HomeSettingsViewModel(const HomeSettingsViewModel&) = delete;
    HomeSettingsViewModel& operator=(const HomeSettingsViewModel&) = delete;

    const std::shared_ptr<SettingsStore> settingsStore;
    const std::shared_ptr<BalanceViewModel> balanceViewModel;

    reactive::Observable<bool> isAddingToken{false};
    reactive::Observable<bool> isDeletingToken{false};
    reactive::Observable<bool> isValidatingContractAddress{false};
    reactive::Observable<QString> searchText;
    reactive::Observable<bool> showCombinedBalance;
    reactive::Observable<CryptoCurrency::Ptr> favoriteToken;
    // In insertion order.
    reactive::ObservableSet<CryptoCurrency::Ptr, CryptoCurrencyPtrHash, CryptoCurrencyPtrEqual> tokens;

    // The native currency, then the enabled members of `tokens` in their order.
    reactive::Computed<std::vector<CryptoCurrency::Ptr>> enabledTokens;
    reactive::Computed<SortBalanceBy> sortBalanceBy;
    reactive::Computed<bool> pinNativeToken;

    CryptoCurrency::Ptr nativeToken() const;
    WalletType walletType() const;

    void changeSearchText(const QString& text);
    void setShowCombinedBalance(bool value);
    void setSortBalanceBy(SortBalanceBy sortBy);
    QCoro::Task<void> setFavoriteToken(CryptoCurrency::Ptr currency);
    bool checkIfTokenIsAlreadyAdded(const QString& address);
    // Errors of the coin engine pass on, with the busy flag cleared.
    QCoro::Task<void> addToken(QString address, CryptoCurrency::Ptr currency);
    QCoro::Task<void> deleteToken(CryptoCurrency::Ptr token);

    // Completes without waiting for the wallet.
    QCoro::Task<void> changeTokenAvailability(CryptoCurrency::Ptr token, bool value);
    std::optional<QString> getTokenAddressBasedOnWallet(const CryptoCurrency& token) const;
    QCoro::Task<CryptoCurrency::Ptr> getToken(QString address);
    QCoro::Task<std::optional<bool>> checkIfTokenIsVerifiedOnJupiter(QString mintAddress);
    bool checkIfTokenIsWhitelisted(const QString& address);
    bool checkIfTokenSymbolMatchesDefaultToken(const QString& symbol);
    // True when the token-metadata service flags the contract or the explorer has no verified source
    // for it; an unreachable service, a service without its key, or a malformed answer counts as a flag.
    QCoro::Task<bool> checkIfERC20TokenContractAddressIsAPotentialScamAddress(QString address);

    // The largest answers taken from the two services; a larger one counts as a failed check.
    static constexpr qint64 kMaxMetadataAnswerBytes = 1024 * 1024;
    static constexpr qint64 kMaxExplorerAnswerBytes = 8 * 1024 * 1024;

private:
    std::shared_ptr<WalletBase> wallet() const;
    void _updateTokensList();
    void _refreshTokensList();
    QCoro::Task<void> _updateLocalFavoriteToken();
    bool _matchesSearchText(const CryptoCurrency::Ptr& token) const;
    QList<CryptoCurrency::Ptr> walletTokenList(WalletBase& wallet) const;
    QCoro::Task<bool> _isPotentialScamTokenViaMoralis(QString address, QString chainName);
    QCoro::Task<bool> _isContractUnverified(QString address, QString chainId);
    QCoro::Task<void> _updateFiatPrices(CryptoCurrency::Ptr currency);

    std::shared_ptr<FiatConversionService> m_prices;
    // Cleared when the view model goes, so that work it started and that outlives it touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<reactive::Disposer> m_reactions;
};

} // namespace qv
