#pragma once
// Shows a created swap and pays its deposit from the current wallet with a slide, then follows the send
// view model's execution by itself: a loading sheet while the deposit transaction is built, the commit
// when it is ready, an error alert on failure and a "sent" sheet at the end.

#include "core/wallet_type.h"
#include "forms/execution_state.h"
#include "ui/classic/kit/bottom_sheet.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QString>

namespace qv::kit {

struct SwapTradeView {
    QString amount;
    QString fromTitle;
    QString receiveAmount; // empty when none
    QString toTitle;
    WalletType toWalletType = WalletType::none;
    QString payoutAddress;
    QString inputAddress;
    QString providerTitle;
    QString providerImagePath;
    QString id;
    bool operator==(const SwapTradeView&) const = default;
};

// What the sheet reads of the exchange trade view model and the send view model it drives.
class SwapDetailsSource {
public:
    virtual ~SwapDetailsSource() = default;

    reactive::Observable<SwapTradeView> trade;
    // The send view model's execution state.
    reactive::Observable<ExecutionState> sendState;
    reactive::Observable<bool> isSendable{false};

    virtual QString sendAmountFiatFormatted() const = 0;
    virtual QString receiveAmountFiatFormatted(const QString& receiveAmount) const = 0;
    // Builds the deposit transaction and moves sendState; throws std::exception on failure.
    virtual void confirmSending() = 0;
    // Broadcasts the built transaction.
    virtual void commitTransaction() = 0;
    // Stops the trade's periodic refresh when the sheet goes away.
    virtual void cancelRefresh() {}
};

class SwapDetailsBottomSheet : public BaseBottomSheet {
    Q_OBJECT
public:
    // The caller closes the swap sheet through onClose (the sheet's own buttons ask for it).
    SwapDetailsBottomSheet(SwapDetailsSource& source, std::function<void()> onClose,
                           QWidget* parent = nullptr);
    ~SwapDetailsBottomSheet() override;

    // The loading sheet while the deposit is built, the error alert and the "sent" sheet, when open.
    BaseBottomSheet* loadingSheet() const { return m_loadingSheet; }
    QDialog* failureDialog() const { return m_failureDialog; }
    BaseBottomSheet* sentSheet() const { return m_sentSheet; }

private:
    QWidget* buildContent();
    void rebuildActionArea();
    void executeSwap();
    void installEffects();
    void onState(const ExecutionState& state);
    void showFailure(const QString& error, bool closeSheetToo);
    bool isMounted() const;

    SwapDetailsSource& m_source;
    std::function<void()> m_onClose;
    bool m_effectsInstalled = false;
    bool m_failureDialogShown = false;
    QPointer<BaseBottomSheet> m_loadingSheet;
    QPointer<QDialog> m_failureDialog;
    QPointer<BaseBottomSheet> m_sentSheet;
    QWidget* m_actionArea = nullptr;
    reactive::Disposer m_contentAutorun;
    reactive::Disposer m_stateReaction;
};

} // namespace qv::kit
