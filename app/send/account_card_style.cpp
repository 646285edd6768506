#include "send/account_card_style.h"

#include "core/balance_card_style_settings.h"
#include "core/wallet_info.h"

#include <QRandomGenerator>

#include <algorithm>

namespace qv {

void storeNewAccountCardStyle(const WalletBase& wallet, int accountIndex, int cardOrder) {
    const CryptoCurrency::Ptr currency = wallet.currency();
    const qint64 walletId = wallet.walletInfo()->walletInfoId;
    std::vector<CardGradient> usable = CardDesign::presetGradients();
    for (const BalanceCardStyleSettings& style : BalanceCardStyleSettings::getAll(walletId)) {
        const CardGradient used = CardDesign::fromStyleSettings(&style, currency).gradient;
        if (const auto it = std::find(usable.begin(), usable.end(), used); it != usable.end())
            usable.erase(it);
    }
    if (usable.empty())
        usable = CardDesign::presetGradients();
    const CardGradient& pick =
        usable.at(std::size_t(QRandomGenerator::global()->bounded(qsizetype(usable.size()))));
    const CardDesign design = CardDesign::forCurrencySpecial(currency).withGradient(pick);
    BalanceCardStyleSettings::fromCardDesign(accountIndex, cardOrder, design, walletId).insert();
}

} // namespace qv
