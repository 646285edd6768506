#pragma once
// The customiser's store for one balance card: loads the card's stored style, offers the currency's
// designs, colours and icon styles, follows the user's choices and saves the style, the account name
// and the archived flag. One per opening of the customiser, closed by it.

#include "app_core/event_store.h"
#include "core/balance_card_style_settings.h"
#include "core/card_design.h"
#include "settings/settings_enums.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qv {

class WalletBase;

struct CardCustomizerBlocParams {
    bool lightningMode = false;
    const BitcoinAmountDisplayMode* amountDisplayMode = &BitcoinAmountDisplayMode::bitcoin();
    bool canHide = false;
};

enum class CardCustomizerStateKind {
    notLoaded, // CardCustomizerNotLoaded
    initial,   // CardCustomizerInitial
    saved,     // CardCustomizerSaved
    // Loading, or a write of the style or the name, failed; `error` says why. After a failed write the
    // choices are kept so the user can try again.
    saveFailed,
};

struct CardCustomizerState {
    CardCustomizerStateKind kind = CardCustomizerStateKind::notLoaded;
    int selectedDesignIndex = 0;
    int selectedColorIndex = 0;
    QString accountName;
    int accountIndex = -1;
    int cardOrder = 0;
    bool showSats = false;
    QList<CardDesign> availableDesigns;
    QList<CardGradient> availableColors;
    QList<CardIconPath> availableIconPaths;
    int selectedIconIndex = 0;
    QString error;

    bool isLoaded() const { return kind != CardCustomizerStateKind::notLoaded; }
    // Same kind, other fields kept. Throws UnimplementedError on a state not loaded yet.
    CardCustomizerState copyWith(std::optional<QString> accountName = std::nullopt,
                                 std::optional<QList<CardGradient>> availableColors = std::nullopt,
                                 std::optional<int> selectedColorIndex = std::nullopt,
                                 std::optional<int> selectedDesignIndex = std::nullopt,
                                 std::optional<int> selectedIconIndex = std::nullopt) const;
    CardCustomizerState as(CardCustomizerStateKind newKind) const;
    // The design the choices describe.
    CardDesign selectedDesign() const;
};

struct CardDesignSelected {
    int index = 0;
};
struct ColorSelected {
    int index = 0;
};
struct IconStyleSelected {
    int index = 0;
};
struct DesignSaved {};
struct AccountHidden {};
struct AccountNameChanged {
    QString name;
};

class CardCustomizerBloc : public EventStore<CardCustomizerState> {
public:
    // The store adds its loading event at once; `wallet` must not be null.
    static std::shared_ptr<CardCustomizerBloc> create(std::shared_ptr<WalletBase> wallet,
                                                      const CardCustomizerBlocParams& params);

    const std::shared_ptr<WalletBase>& wallet() const { return m_wallet; }
    bool lightningMode() const { return m_lightningMode; }
    bool showSats() const { return m_showSats; }
    bool canHide() const { return m_canHide; }
    CardDesign selectedDesign() const { return state().selectedDesign(); }

    // The card's currency: the Lightning one in Lightning mode.
    CryptoCurrency::Ptr currency() const;
    // Names are edited only for account cards of a wallet in multi-account mode.
    bool accountNameEnabled() const;
    // Stores the present name for the present account, as typed (also when blank); nothing when names
    // are not enabled or the wallet keeps no account names.
    QCoro::Task<> saveAccountName();

    struct Init {};

    // Where failed loads and writes are reported besides the failed state; the global handler unless
    // replaced.
    std::function<void(std::exception_ptr)> reportError = [](std::exception_ptr e) {
        ExceptionHandler::report(e);
    };

protected:
    void onHandlerError(std::exception_ptr error) override { reportError(error); }

private:
    CardCustomizerBloc(std::shared_ptr<WalletBase> wallet, const CardCustomizerBlocParams& params);
    static CardCustomizerState notLoaded(bool showSats);
    static bool showSatsFor(const WalletBase& wallet, const CardCustomizerBlocParams& params);

    QCoro::Task<> load(Emitter out);
    QCoro::Task<> saveDesign(Emitter out);
    QCoro::Task<> hide(Emitter out);
    QCoro::Task<std::pair<int, QString>> resolveCurrentAccount();
    QCoro::Task<> saveMoneroAccountName();
    void saveBitcoinAccountName();
    void selectDesign(int index, const Emitter& out);
    QList<CardGradient> availableColorsFor() const;
    BalanceCardStyleSettings rowToStore(bool hidden) const;
    int cardOrderFor(const std::optional<BalanceCardStyleSettings>& row) const;
    // Emits `base` as failed with the reason, and reports the error.
    void fail(const Emitter& out, const CardCustomizerState& base, std::exception_ptr error);
    // Runs a write; on failure emits the failed state with the reason and answers false.
    template <class Write> bool tryWrite(const Emitter& out, Write write);

    std::shared_ptr<WalletBase> m_wallet;
    bool m_lightningMode;
    bool m_showSats;
    bool m_canHide;
};

} // namespace qv
