#include "ui/new/send/send_page_modes.h"

#include <QCoreApplication>

#include <map>

namespace qv::newui {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("NewSendPage", text);
}

SendPageHelpContent mwebHelp() {
    return {
        QStringLiteral("assets/new-ui/mweb_help.svg"), tr("About Litecoin Privacy"),
        tr("MWEB is an optional privacy layer for Litecoin that lets users hide transaction amounts and "
           "improve their privacy.") +
            QStringLiteral("\n\n") +
            tr("Litecoins on the main chain remain transparent, while coins moved into the MWEB layer gain "
               "extra anonymity."),
        tr("You can easily move coins between the two layers by masking and unmasking")};
}

SendPageModeInfo make(SendPageModes mode) {
    switch (mode) {
    case SendPageModes::normal:
        return {tr("Send"), std::nullopt, std::nullopt, true, true};
    case SendPageModes::mwebDeposit:
        return {tr("Mask") + QStringLiteral(" Litecoin"), std::nullopt, mwebHelp(), false, false};
    case SendPageModes::mwebWithdrawal:
        return {tr("Unmask") + QStringLiteral(" Litecoin"), std::nullopt, mwebHelp(), false, false};
    case SendPageModes::lightningDeposit:
        return {
            tr("Deposit"), tr("to Lightning"),
            SendPageHelpContent{QStringLiteral("assets/new-ui/lightning_deposit_help.svg"), tr("Deposit"),
                                tr("When you deposit to Lightning, you are swapping your on-chain Bitcoin "
                                   "from this wallet to your Lightning account."),
                                tr("The new Lightning balance will not be available until the Bitcoin "
                                   "transaction is fully confirmed.")},
            false, false};
    case SendPageModes::lightningWithdrawal:
        return {
            tr("Withdraw"), tr("to on-chain"),
            SendPageHelpContent{QStringLiteral("assets/new-ui/lightning_withdraw_help.svg"), tr("Withdraw"),
                                tr("When you withdraw from Lightning, you are moving some or all of your "
                                   "Lightning balance to on-chain Bitcoin."),
                                tr("The new Bitcoin balance will not be available until the transaction is "
                                   "fully confirmed.")},
            false, false};
    }
    return {};
}

} // namespace

const SendPageModeInfo& sendPageMode(SendPageModes mode) {
    static std::map<SendPageModes, SendPageModeInfo> built;
    auto found = built.find(mode);
    if (found == built.end())
        found = built.emplace(mode, make(mode)).first;
    return found->second;
}

QString wrapSendAmount(const QString& text) {
    return text.size() > 20 ? text.left(17) + QStringLiteral("...") : text;
}

} // namespace qv::newui
