#include "card_customizer_bloc.h"

#include "core/crypto_currency.h"
#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "proxies/proxy_globals.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

CardCustomizerState CardCustomizerState::copyWith(std::optional<QString> newName,
                                                  std::optional<QList<CardGradient>> newColors,
                                                  std::optional<int> newColorIndex,
                                                  std::optional<int> newDesignIndex,
                                                  std::optional<int> newIconIndex) const {
    if (!isLoaded())
        throw UnimplementedError(QStringLiteral("the card's style is not loaded yet"));
    CardCustomizerState out = *this;
    if (newName)
        out.accountName = *newName;
    if (newColors)
        out.availableColors = *newColors;
    if (newColorIndex)
        out.selectedColorIndex = *newColorIndex;
    if (newDesignIndex)
        out.selectedDesignIndex = *newDesignIndex;
    if (newIconIndex)
        out.selectedIconIndex = *newIconIndex;
    return out;
}

CardCustomizerState CardCustomizerState::as(CardCustomizerStateKind newKind) const {
    CardCustomizerState out = *this;
    out.kind = newKind;
    if (newKind != CardCustomizerStateKind::saveFailed)
        out.error.clear();
    return out;
}

CardDesign CardCustomizerState::selectedDesign() const {
    if (availableDesigns.isEmpty())
        return CardDesign::brandedDesign();
    const CardDesign& d =
        availableDesigns.at(std::clamp(selectedDesignIndex, 0, int(availableDesigns.size()) - 1));
    if (availableColors.isEmpty())
        return d;
    const CardGradient& g =
        availableColors.at(std::clamp(selectedColorIndex, 0, int(availableColors.size()) - 1));
    CardDesign out;
    if (CardDesign::preferredColorCombination(g)) {
        out = d.withGradient(g);
    } else {
        // The special gradient reads best with the special design's own text colours.
        const CardColorCombination& colors =
            availableDesigns.size() >= 3 ? availableDesigns.last().colorCombination : d.colorCombination;
        out = d.withGradientAndColorCombination(g, colors);
    }
    if (out.backgroundType == CardDesignBackgroundTypes::svgIcon && !availableIconPaths.isEmpty())
        out = out.withIcon(
            availableIconPaths.at(std::clamp(selectedIconIndex, 0, int(availableIconPaths.size()) - 1)));
    return out;
}

std::shared_ptr<CardCustomizerBloc> CardCustomizerBloc::create(std::shared_ptr<WalletBase> wallet,
                                                               const CardCustomizerBlocParams& params) {
    if (!wallet)
        throw std::logic_error("the card customiser needs a current wallet");
    std::shared_ptr<CardCustomizerBloc> bloc(new CardCustomizerBloc(std::move(wallet), params));
    bloc->add(Init{});
    return bloc;
}

CardCustomizerBloc::CardCustomizerBloc(std::shared_ptr<WalletBase> wallet,
                                       const CardCustomizerBlocParams& params)
    : EventStore(notLoaded(showSatsFor(*wallet, params))), m_wallet(std::move(wallet)),
      m_lightningMode(params.lightningMode), m_showSats(showSatsFor(*m_wallet, params)),
      m_canHide(params.canHide) {
    on<Init>([this](Init, Emitter out) { return load(out); });
    on<CardDesignSelected>([this](CardDesignSelected e, Emitter out) -> QCoro::Task<> {
        selectDesign(e.index, out);
        co_return;
    });
    on<ColorSelected>([this](ColorSelected e, Emitter out) -> QCoro::Task<> {
        out(state().copyWith(std::nullopt, std::nullopt, e.index));
        co_return;
    });
    on<IconStyleSelected>([this](IconStyleSelected e, Emitter out) -> QCoro::Task<> {
        out(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, e.index));
        co_return;
    });
    on<AccountNameChanged>([this](AccountNameChanged e, Emitter out) -> QCoro::Task<> {
        out(state().copyWith(e.name));
        co_return;
    });
    on<DesignSaved>([this](DesignSaved, Emitter out) { return saveDesign(out); });
    on<AccountHidden>([this](AccountHidden, Emitter out) { return hide(out); });
}

CardCustomizerState CardCustomizerBloc::notLoaded(bool showSats) {
    CardCustomizerState first;
    first.availableDesigns = {CardDesign::brandedDesign()};
    first.showSats = showSats;
    return first;
}

bool CardCustomizerBloc::showSatsFor(const WalletBase& wallet, const CardCustomizerBlocParams& params) {
    if (wallet.type() != WalletType::bitcoin || !params.amountDisplayMode)
        return false;
    if (params.amountDisplayMode == &BitcoinAmountDisplayMode::sats())
        return true;
    if (params.amountDisplayMode == &BitcoinAmountDisplayMode::lightningSats())
        return params.lightningMode;
    return false;
}

CryptoCurrency::Ptr CardCustomizerBloc::currency() const {
    return m_lightningMode ? CryptoCurrency::deserialize(currency_raw::btcln) : m_wallet->currency();
}

bool CardCustomizerBloc::accountNameEnabled() const {
    if (m_lightningMode)
        return false;
    return m_wallet->accountsAlwaysEnabled() ||
           m_wallet->walletInfo()->isMultiAccountsEnabled.value_or(false);
}

QCoro::Task<std::pair<int, QString>> CardCustomizerBloc::resolveCurrentAccount() {
    if (m_wallet->type() == WalletType::monero && monero()) {
        const Account a = monero()->getCurrentAccount(*m_wallet);
        co_return std::pair{a.id, a.label};
    }
    if (m_wallet->type() == WalletType::bitcoin && bitcoin()) {
        const Account a = co_await bitcoin()->getCurrentAccount(*m_wallet);
        co_return std::pair{a.id, a.label};
    }
    co_return std::pair{-1, QString()};
}

QList<CardGradient> CardCustomizerBloc::availableColorsFor() const {
    QList<CardGradient> colors(CardDesign::presetGradients().begin(), CardDesign::presetGradients().end());
    if (CardDesign::hasSpecialDesign(currency()))
        colors.append(CardDesign::forCurrencySpecial(currency()).gradient);
    return colors;
}

int CardCustomizerBloc::cardOrderFor(const std::optional<BalanceCardStyleSettings>& row) const {
    if (row)
        return row->cardOrder;
    // A new card goes to the front.
    int highest = -1;
    for (const BalanceCardStyleSettings& r :
         BalanceCardStyleSettings::getAll(m_wallet->walletInfo()->walletInfoId))
        highest = std::max(highest, r.cardOrder);
    return highest + 1;
}

QCoro::Task<> CardCustomizerBloc::load(Emitter out) {
    CardCustomizerState next = state();
    next.kind = CardCustomizerStateKind::initial;
    try {
        if (m_lightningMode) {
            next.accountIndex = -2;
            next.accountName.clear();
        } else {
            auto account = co_await resolveCurrentAccount();
            if (!out.isLive())
                co_return;
            next.accountIndex = account.first;
            next.accountName = accountNameEnabled() ? account.second : QString();
        }
        const CryptoCurrency::Ptr cur = currency();
        const auto row =
            BalanceCardStyleSettings::get(m_wallet->walletInfo()->walletInfoId, next.accountIndex);
        const CardDesign stored = CardDesign::fromStyleSettings(row ? &*row : nullptr, cur);

        next.availableDesigns = {CardDesign::gradientOnlyDesign(), CardDesign::forCurrencyIcon(cur)};
        if (CardDesign::hasSpecialDesign(cur))
            next.availableDesigns.append(CardDesign::forCurrencySpecial(cur));
        next.availableColors = availableColorsFor();

        switch (stored.backgroundType) {
        case CardDesignBackgroundTypes::svgIcon:
            next.selectedDesignIndex = 1;
            break;
        case CardDesignBackgroundTypes::svgFull:
            // A currency without its own special design offers none: its icon design stands in.
            next.selectedDesignIndex = next.availableDesigns.size() > 2 ? 2 : 1;
            break;
        case CardDesignBackgroundTypes::gradientOnly:
        case CardDesignBackgroundTypes::image:
            next.selectedDesignIndex = 0;
            break;
        }
        const auto colour =
            std::find(next.availableColors.begin(), next.availableColors.end(), stored.gradient);
        next.selectedColorIndex =
            colour == next.availableColors.end() ? 0 : int(colour - next.availableColors.begin());

        next.availableIconPaths = CardDesign::iconPathsForWalletType(cur);
        next.selectedIconIndex =
            row && row->iconStyleIndex >= 0 && row->iconStyleIndex < next.availableIconPaths.size()
                ? row->iconStyleIndex
                : 0;
        next.cardOrder = cardOrderFor(row);
        next.showSats = m_showSats;
    } catch (...) {
        fail(out, next, std::current_exception());
        co_return;
    }
    out(next);
}

void CardCustomizerBloc::selectDesign(int index, const Emitter& out) {
    const CardCustomizerState& now = state();
    if (index < 0 || index >= now.availableDesigns.size())
        throw std::out_of_range("no such card design");
    const QList<CardGradient> colors = availableColorsFor();
    const int colorIndex = colors.isEmpty() || colors.size() < now.availableColors.size()
                               ? 0
                               : std::clamp(now.selectedColorIndex, 0, int(colors.size()) - 1);
    out(now.copyWith(std::nullopt, colors, colorIndex, index));
}

BalanceCardStyleSettings CardCustomizerBloc::rowToStore(bool hidden) const {
    const CardCustomizerState& s = state();
    return BalanceCardStyleSettings::fromCardDesign(s.accountIndex, s.cardOrder, s.selectedDesign(),
                                                    m_wallet->walletInfo()->walletInfoId,
                                                    s.selectedColorIndex, hidden, s.selectedIconIndex);
}

void CardCustomizerBloc::fail(const Emitter& out, const CardCustomizerState& base, std::exception_ptr error) {
    CardCustomizerState failed = base.as(CardCustomizerStateKind::saveFailed);
    failed.error = describeError(error);
    out(failed);
    reportError(error);
}

template <class Write> bool CardCustomizerBloc::tryWrite(const Emitter& out, Write write) {
    try {
        write();
        return true;
    } catch (...) {
        fail(out, state(), std::current_exception());
        return false;
    }
}

QCoro::Task<> CardCustomizerBloc::saveDesign(Emitter out) {
    if (!state().isLoaded())
        throw UnimplementedError(QStringLiteral("the card's style is not loaded yet"));
    const bool stored = tryWrite(out, [this] {
        const auto present =
            BalanceCardStyleSettings::get(m_wallet->walletInfo()->walletInfoId, state().accountIndex);
        // Saving the look never brings an archived card back.
        rowToStore(present && present->hidden).insert();
    });
    if (!stored)
        co_return;
    try {
        co_await saveAccountName();
    } catch (...) {
        fail(out, state(), std::current_exception());
        co_return;
    }
    out(state().as(CardCustomizerStateKind::saved));
}

QCoro::Task<> CardCustomizerBloc::hide(Emitter out) {
    if (!state().isLoaded())
        throw UnimplementedError(QStringLiteral("the card's style is not loaded yet"));
    if (tryWrite(out, [this] { rowToStore(true).insert(); }))
        out(state().as(CardCustomizerStateKind::saved));
    co_return;
}

QCoro::Task<> CardCustomizerBloc::saveAccountName() {
    if (!accountNameEnabled())
        co_return;
    if (m_wallet->type() == WalletType::monero)
        co_await saveMoneroAccountName();
    else if (m_wallet->type() == WalletType::bitcoin)
        saveBitcoinAccountName();
}

QCoro::Task<> CardCustomizerBloc::saveMoneroAccountName() {
    if (!monero())
        co_return;
    monero()->getAccountList(m_wallet)->setLabelAccount(*m_wallet, state().accountIndex, state().accountName);
    QCoro::Task<> saving = m_wallet->save();
    co_await saving;
}

void CardCustomizerBloc::saveBitcoinAccountName() {
    m_wallet->walletInfo()->addAccount(state().accountIndex, state().accountName);
}

} // namespace qv
