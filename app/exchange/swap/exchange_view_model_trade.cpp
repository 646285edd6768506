#include "exchange/swap/exchange_view_model.h"

#include "send/contacts/contact_list_view_model.h"

#include <stdexcept>
#include <string>

namespace qv {

namespace {
// Stand-in: trade creation is not built yet; its members refuse to run.
[[noreturn]] void tradeNotBuiltYet(const char* member) {
    throw std::logic_error(std::string("ExchangeViewModel::") + member + " is not built yet");
}
} // namespace

void ExchangeViewModel::createTrade() {
    tradeNotBuiltYet("createTrade");
}

QCoro::Task<> ExchangeViewModel::createTradeAsync() {
    tradeNotBuiltYet("createTradeAsync");
    co_return;
}

bool ExchangeViewModel::shouldDisplayTOTP() {
    tradeNotBuiltYet("shouldDisplayTOTP");
}

std::vector<WalletContact> ExchangeViewModel::walletContactsToShow() const {
    tradeNotBuiltYet("walletContactsToShow");
}

std::vector<WalletContact> ExchangeViewModel::refundWalletContactsToShow() const {
    tradeNotBuiltYet("refundWalletContactsToShow");
}

bool ExchangeViewModel::shouldDisplayTOTP2FAForExchangesToInternalWallet() const {
    tradeNotBuiltYet("shouldDisplayTOTP2FAForExchangesToInternalWallet");
}

bool ExchangeViewModel::shouldDisplayTOTP2FAForExchangesToExternalWallet() const {
    tradeNotBuiltYet("shouldDisplayTOTP2FAForExchangesToExternalWallet");
}

bool ExchangeViewModel::checkIfWalletIsAnInternalWallet(const QString&) const {
    tradeNotBuiltYet("checkIfWalletIsAnInternalWallet");
}

} // namespace qv
