#include "ui/new/send/send_page_modes.h"

#include "l10n/texts.h"

namespace qv::newui {

namespace {

SendPageHelpContent mwebHelp() {
    const S& s = S::current();
    return {QStringLiteral("assets/new-ui/mweb_help.svg"), s.about_litecoin_privacy(),
            s.mweb_help_desc_1() + QStringLiteral("\n\n") + s.mweb_help_desc_2(), s.mweb_help_disclaimer()};
}

SendPageModeInfo make(SendPageModes mode) {
    const S& s = S::current();
    switch (mode) {
    case SendPageModes::normal:
        return {s.send(), std::nullopt, std::nullopt, true, true};
    case SendPageModes::mwebDeposit:
        return {s.mask() + QStringLiteral(" Litecoin"), std::nullopt, mwebHelp(), false, false};
    case SendPageModes::mwebWithdrawal:
        return {s.unmask() + QStringLiteral(" Litecoin"), std::nullopt, mwebHelp(), false, false};
    case SendPageModes::lightningDeposit:
        return {s.bitcoin_lightning_deposit(), s.to_lightning(),
                SendPageHelpContent{QStringLiteral("assets/new-ui/lightning_deposit_help.svg"),
                                    s.bitcoin_lightning_deposit(), s.lightning_deposit_desc(),
                                    s.lightning_deposit_disclaimer()},
                false, false};
    case SendPageModes::lightningWithdrawal:
        return {s.bitcoin_lightning_withdraw(), s.to_on_chain(),
                SendPageHelpContent{QStringLiteral("assets/new-ui/lightning_withdraw_help.svg"),
                                    s.bitcoin_lightning_withdraw(), s.lightning_withdraw_desc(),
                                    s.lightning_withdraw_disclaimer()},
                false, false};
    }
    return {};
}

} // namespace

SendPageModeInfo sendPageMode(SendPageModes mode) {
    return make(mode);
}

QString wrapSendAmount(const QString& text) {
    return text.size() > 20 ? text.left(17) + QStringLiteral("...") : text;
}

} // namespace qv::newui
