#include "exchange/swap/exchange_view_model.h"

#include "core_services/print_v.h"

#include <stdexcept>

namespace qv {

namespace {
// Stand-in: the members below that call it are not built yet and refuse to run.
[[noreturn]] void notBuiltYet(const char* member) {
    throw std::logic_error(std::string("ExchangeViewModel::") + member + " is not built yet");
}
} // namespace

ExchangeViewModel::ExchangeViewModel(ExchangeViewModelCollaborators collaborators)
    : WalletChangeListenerViewModel(collaborators.appStore), m_c(std::move(collaborators)) {
    m_scheduler = m_c.scheduler ? m_c.scheduler : reactive::defaultScheduler();
}

ExchangeViewModel::~ExchangeViewModel() {
    *m_alive = false;
}

std::shared_ptr<WalletBase> ExchangeViewModel::wallet() const {
    return _wallet.get();
}
SyncStatusPtr ExchangeViewModel::status() const {
    notBuiltYet("status");
}
FeesViewModel* ExchangeViewModel::feesViewModel() const {
    return m_c.feesViewModel.get();
}
std::shared_ptr<const AmountParsingProxy> ExchangeViewModel::amountParsingProxy() const {
    return m_c.appStore->amountParsingProxy.get();
}
std::shared_ptr<UnspentCoinsListViewModel> ExchangeViewModel::unspentCoinsListViewModel() const {
    return m_c.unspentCoinsListViewModel;
}
const FiatCurrency* ExchangeViewModel::fiatCurrency() const {
    notBuiltYet("fiatCurrency");
}
bool ExchangeViewModel::isFiatDisabled() const {
    notBuiltYet("isFiatDisabled");
}
QString ExchangeViewModel::depositAmount() const {
    notBuiltYet("depositAmount");
}
QString ExchangeViewModel::receiveAmount() const {
    notBuiltYet("receiveAmount");
}
QString ExchangeViewModel::depositAmountFiat() const {
    notBuiltYet("depositAmountFiat");
}
QString ExchangeViewModel::receiveAmountFiat() const {
    notBuiltYet("receiveAmountFiat");
}
QString ExchangeViewModel::roundedDepositAmount() const {
    notBuiltYet("roundedDepositAmount");
}
QString ExchangeViewModel::roundedReceiveAmount() const {
    notBuiltYet("roundedReceiveAmount");
}
QString ExchangeViewModel::roundedReceiveAmountFiat() const {
    notBuiltYet("roundedReceiveAmountFiat");
}
QString ExchangeViewModel::roundedDepositAmountFiat(int) const {
    notBuiltYet("roundedDepositAmountFiat");
}
bool ExchangeViewModel::hasDepositAmount() const {
    notBuiltYet("hasDepositAmount");
}
QString ExchangeViewModel::depositAmountCanonical() const {
    notBuiltYet("depositAmountCanonical");
}
bool ExchangeViewModel::useDepositBaseUnit() const {
    notBuiltYet("useDepositBaseUnit");
}
bool ExchangeViewModel::useReceiveBaseUnit() const {
    notBuiltYet("useReceiveBaseUnit");
}
bool ExchangeViewModel::isAvailableInSelected() const {
    notBuiltYet("isAvailableInSelected");
}
bool ExchangeViewModel::hasAllAmount() const {
    notBuiltYet("hasAllAmount");
}
std::optional<QString> ExchangeViewModel::balanceDisplay() const {
    notBuiltYet("balanceDisplay");
}
std::vector<CryptoCurrency::Ptr> ExchangeViewModel::depositCurrencies() const {
    return depositCurrencyList.values();
}
std::vector<CryptoCurrency::Ptr> ExchangeViewModel::receiveCurrencies() const {
    return receiveCurrencyList.values();
}

void ExchangeViewModel::changeDepositCurrency(CryptoCurrency::Ptr) {
    notBuiltYet("changeDepositCurrency");
}
void ExchangeViewModel::changeReceiveCurrency(CryptoCurrency::Ptr) {
    notBuiltYet("changeReceiveCurrency");
}
void ExchangeViewModel::reverseSwapDirection() {
    notBuiltYet("reverseSwapDirection");
}
void ExchangeViewModel::enableSendAllAmount() {
    notBuiltYet("enableSendAllAmount");
}
void ExchangeViewModel::enableFixedRateMode() {
    notBuiltYet("enableFixedRateMode");
}
void ExchangeViewModel::changeDepositAmount(const QString&, bool) {
    notBuiltYet("changeDepositAmount");
}
void ExchangeViewModel::changeReceiveAmount(const QString&) {
    notBuiltYet("changeReceiveAmount");
}
std::optional<Money> ExchangeViewModel::setCanonicalReceiveAmount(const QString&) {
    notBuiltYet("setCanonicalReceiveAmount");
}
void ExchangeViewModel::setDepositAmountFromFiat(const QString&) {
    notBuiltYet("setDepositAmountFromFiat");
}
void ExchangeViewModel::setReceiveAmountFromFiat(const QString&) {
    notBuiltYet("setReceiveAmountFromFiat");
}
void ExchangeViewModel::calculateBestRate() {
    notBuiltYet("calculateBestRate");
}
bool ExchangeViewModel::useSameWalletAddress(const CryptoCurrency::Ptr&) const {
    notBuiltYet("useSameWalletAddress");
}
void ExchangeViewModel::addExchangeProvider(const ExchangeProviderPtr&) {
    notBuiltYet("addExchangeProvider");
}
void ExchangeViewModel::removeExchangeProvider(const ExchangeProviderPtr&) {
    notBuiltYet("removeExchangeProvider");
}
void ExchangeViewModel::saveSelectedProviders() {
    notBuiltYet("saveSelectedProviders");
}
void ExchangeViewModel::toggleForceDecentralizedExchanges() {
    notBuiltYet("toggleForceDecentralizedExchanges");
}
void ExchangeViewModel::setForcedProvider(const ExchangeProviderPtr&) {
    notBuiltYet("setForcedProvider");
}
void ExchangeViewModel::showFiatCurrencyPicker(FiatCurrencyPicker&) {
    notBuiltYet("showFiatCurrencyPicker");
}
QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> ExchangeViewModel::receiveWallets() {
    notBuiltYet("receiveWallets");
    co_return {};
}
QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> ExchangeViewModel::depositWallets() {
    notBuiltYet("depositWallets");
    co_return {};
}
QCoro::Task<std::vector<std::shared_ptr<WalletInfoAddressInfo>>>
ExchangeViewModel::addressesForAccountsWallet(std::shared_ptr<WalletInfo>) {
    notBuiltYet("addressesForAccountsWallet");
    co_return {};
}
void ExchangeViewModel::dispose() {
    notBuiltYet("dispose");
}

QCoro::Task<> ExchangeViewModel::loadLimits() {
    notBuiltYet("loadLimits");
    co_return;
}
QCoro::Task<> ExchangeViewModel::runBestRate() {
    notBuiltYet("runBestRate");
    co_return;
}
QCoro::Task<> ExchangeViewModel::calculateForcedProviderRate() {
    notBuiltYet("calculateForcedProviderRate");
    co_return;
}
QCoro::Task<> ExchangeViewModel::changeDepositAmountAsync(QString, bool) {
    notBuiltYet("changeDepositAmountAsync");
    co_return;
}
QCoro::Task<> ExchangeViewModel::changeReceiveAmountAsync(QString) {
    notBuiltYet("changeReceiveAmountAsync");
    co_return;
}
QCoro::Task<> ExchangeViewModel::calculateDepositAllAmount() {
    notBuiltYet("calculateDepositAllAmount");
    co_return;
}
QCoro::Task<> ExchangeViewModel::updateDepositAvailableAmount() {
    notBuiltYet("updateDepositAvailableAmount");
    co_return;
}
QCoro::Task<> ExchangeViewModel::fetchFiatPrice(CryptoCurrency::Ptr) {
    notBuiltYet("fetchFiatPrice");
    co_return;
}
QCoro::Task<> ExchangeViewModel::updateAllTrocadorProviderStates(std::shared_ptr<TrocadorExchangeProvider>) {
    notBuiltYet("updateAllTrocadorProviderStates");
    co_return;
}

bool ExchangeViewModel::isElectrumWallet() const {
    notBuiltYet("isElectrumWallet");
}
bool ExchangeViewModel::_excludeProviderForSwapAll(const ExchangeProvider&) const {
    notBuiltYet("_excludeProviderForSwapAll");
}
bool ExchangeViewModel::_excludeProviderForReceiveExtraId(const ExchangeProvider&) const {
    notBuiltYet("_excludeProviderForReceiveExtraId");
}

void ExchangeViewModel::_onPairChange(bool) {
    notBuiltYet("_onPairChange");
}
void ExchangeViewModel::_setProviders() {
    notBuiltYet("_setProviders");
}
void ExchangeViewModel::_setAvailableProviders() {
    notBuiltYet("_setAvailableProviders");
}
void ExchangeViewModel::_initialPairBasedOnWallet() {
    notBuiltYet("_initialPairBasedOnWallet");
}

void ExchangeViewModel::schedule(std::chrono::milliseconds delay, std::function<void()> task) {
    m_scheduler->schedule(delay, [alive = std::weak_ptr<bool>(m_alive), task = std::move(task)] {
        if (auto a = alive.lock(); a && *a)
            task();
    });
}

namespace {
QCoro::Task<> runCounted(QCoro::Task<> task, std::weak_ptr<bool> alive, int* counter, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        printV(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(e.what())));
    } catch (...) {
        printV(QStringLiteral("%1 failed").arg(QString::fromUtf8(what)));
    }
    if (auto a = alive.lock(); a && *a)
        --*counter;
}
} // namespace

void ExchangeViewModel::start(QCoro::Task<> task, const char* what) {
    ++m_pendingWork;
    (void)runCounted(std::move(task), m_alive, &m_pendingWork, what);
}

} // namespace qv
