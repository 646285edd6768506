#pragma once
// What the home screen settings, the token editor and their sheet use of the wallet's token list view
// model: its observable values (read inside autoruns, so pages follow them), its setters, checks and
// token operations. The pages hold this view of it, so that their tests can script every answer.

#include "core/crypto_currency.h"
#include "settings/settings_enums.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class HomeSettingsViewModel;

class TokenSettingsModel {
public:
    virtual ~TokenSettingsModel() = default;

    // Observable reads.
    virtual std::vector<CryptoCurrency::Ptr> tokens() const = 0;
    virtual std::vector<CryptoCurrency::Ptr> enabledTokens() const = 0;
    virtual CryptoCurrency::Ptr favoriteToken() const = 0;
    virtual bool showCombinedBalance() const = 0;
    virtual SortBalanceBy sortBalanceBy() const = 0;
    virtual bool isAddingToken() const = 0;
    virtual bool isDeletingToken() const = 0;
    virtual bool isValidatingContractAddress() const = 0;
    virtual CryptoCurrency::Ptr nativeToken() const = 0;

    virtual void changeSearchText(const QString& text) = 0;
    virtual void setSortBalanceBy(SortBalanceBy sortBy) = 0;
    virtual void setShowCombinedBalance(bool value) = 0;
    virtual QCoro::Task<void> setFavoriteToken(CryptoCurrency::Ptr currency) = 0;
    virtual QCoro::Task<void> changeTokenAvailability(CryptoCurrency::Ptr token, bool value) = 0;

    virtual QCoro::Task<CryptoCurrency::Ptr> getToken(QString address) = 0;
    virtual bool checkIfTokenIsWhitelisted(const QString& address) = 0;
    virtual QCoro::Task<std::optional<bool>> checkIfTokenIsVerifiedOnJupiter(QString mintAddress) = 0;
    virtual bool checkIfTokenIsAlreadyAdded(const QString& address) = 0;
    virtual QCoro::Task<bool> checkIfERC20TokenContractAddressIsAPotentialScamAddress(QString address) = 0;
    virtual bool checkIfTokenSymbolMatchesDefaultToken(const QString& symbol) = 0;
    virtual QCoro::Task<void> addToken(QString address, CryptoCurrency::Ptr currency) = 0;
    virtual QCoro::Task<void> deleteToken(CryptoCurrency::Ptr token) = 0;
    virtual std::optional<QString> getTokenAddressBasedOnWallet(const CryptoCurrency& token) const = 0;
};

// The view over the wallet's own token list view model; it keeps the view model alive.
std::shared_ptr<TokenSettingsModel> tokenSettingsOf(std::shared_ptr<HomeSettingsViewModel> viewModel);

} // namespace qv
