#include "ui/classic/details/token_settings_model.h"

#include "assets/home_settings_view_model.h"

namespace qv {

namespace {

class HomeSettingsModel final : public TokenSettingsModel {
public:
    explicit HomeSettingsModel(std::shared_ptr<HomeSettingsViewModel> vm) : m_vm(std::move(vm)) {}

    std::vector<CryptoCurrency::Ptr> tokens() const override { return m_vm->tokens.values(); }
    std::vector<CryptoCurrency::Ptr> enabledTokens() const override { return m_vm->enabledTokens.get(); }
    CryptoCurrency::Ptr favoriteToken() const override { return m_vm->favoriteToken.get(); }
    bool showCombinedBalance() const override { return m_vm->showCombinedBalance.get(); }
    SortBalanceBy sortBalanceBy() const override { return m_vm->sortBalanceBy.get(); }
    bool isAddingToken() const override { return m_vm->isAddingToken.get(); }
    bool isDeletingToken() const override { return m_vm->isDeletingToken.get(); }
    bool isValidatingContractAddress() const override { return m_vm->isValidatingContractAddress.get(); }
    CryptoCurrency::Ptr nativeToken() const override { return m_vm->nativeToken(); }

    void changeSearchText(const QString& text) override { m_vm->changeSearchText(text); }
    void setSortBalanceBy(SortBalanceBy sortBy) override { m_vm->setSortBalanceBy(sortBy); }
    void setShowCombinedBalance(bool value) override { m_vm->setShowCombinedBalance(value); }
    QCoro::Task<void> setFavoriteToken(CryptoCurrency::Ptr currency) override {
        return m_vm->setFavoriteToken(std::move(currency));
    }
    QCoro::Task<void> changeTokenAvailability(CryptoCurrency::Ptr token, bool value) override {
        return m_vm->changeTokenAvailability(std::move(token), value);
    }
    QCoro::Task<CryptoCurrency::Ptr> getToken(QString address) override {
        return m_vm->getToken(std::move(address));
    }
    bool checkIfTokenIsWhitelisted(const QString& address) override {
        return m_vm->checkIfTokenIsWhitelisted(address);
    }
    QCoro::Task<std::optional<bool>> checkIfTokenIsVerifiedOnJupiter(QString mintAddress) override {
        return m_vm->checkIfTokenIsVerifiedOnJupiter(std::move(mintAddress));
    }
    bool checkIfTokenIsAlreadyAdded(const QString& address) override {
        return m_vm->checkIfTokenIsAlreadyAdded(address);
    }
    QCoro::Task<bool> checkIfERC20TokenContractAddressIsAPotentialScamAddress(QString address) override {
        return m_vm->checkIfERC20TokenContractAddressIsAPotentialScamAddress(std::move(address));
    }
    bool checkIfTokenSymbolMatchesDefaultToken(const QString& symbol) override {
        return m_vm->checkIfTokenSymbolMatchesDefaultToken(symbol);
    }
    QCoro::Task<void> addToken(QString address, CryptoCurrency::Ptr currency) override {
        return m_vm->addToken(std::move(address), std::move(currency));
    }
    QCoro::Task<void> deleteToken(CryptoCurrency::Ptr token) override {
        return m_vm->deleteToken(std::move(token));
    }
    std::optional<QString> getTokenAddressBasedOnWallet(const CryptoCurrency& token) const override {
        return m_vm->getTokenAddressBasedOnWallet(token);
    }

private:
    std::shared_ptr<HomeSettingsViewModel> m_vm;
};

} // namespace

std::shared_ptr<TokenSettingsModel> tokenSettingsOf(std::shared_ptr<HomeSettingsViewModel> viewModel) {
    return std::make_shared<HomeSettingsModel>(std::move(viewModel));
}

} // namespace qv
