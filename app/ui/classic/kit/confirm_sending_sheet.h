#pragma once
// The last step before a prepared transaction is broadcast: amount, fee, recipients and change, confirmed
// with the footer's slide. The caller prepares every text; the slide's action does the work.

#include "core/wallet_type.h"
#include "ui/classic/kit/bottom_sheet.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qv::kit {

// What the sheet shows of one output of the send form.
struct ConfirmSendingOutput {
    QString address;          // as typed
    QString extractedAddress; // resolved from a name or URI
    bool isParsedAddress = false;
    QString recipientName; // resolved profile name; empty when the address was typed
    QString cryptoAmount;  // as typed; grouping is cleaned for display
    QString fiatAmount;
    QString imagePath; // the recipient's profile image (gift cards)
};

struct ConfirmSendingChange {
    QString address;
    QString amountText; // already in display units with its symbol
};

struct ConfirmSendingOptions {
    QString titleText;
    QString titleIconPath;
    QString key;
    std::function<void()> onSlideActionComplete;
    QString currencyTitle;
    // The amount proxy's symbol; the currency's title stands in when there is none.
    QString currencySymbol;
    QString amount, amountValue, fiatAmountValue;
    QString fee, feeValue, feeFiatAmount;
    QList<ConfirmSendingOutput> outputs;
    std::optional<ConfirmSendingChange> change;
    WalletType walletType = WalletType::none;
    // Empty for the text table's "Swipe to send" of the language the sheet opens in.
    QString slideActionButtonText;
    QString accessibleNavigationModeSlideActionButtonText;
    bool isSlideActionEnabled = true;
    QString explanation;
    QString paymentId, paymentIdValue;
    bool hasExpirationTime = false;
    // The gift-card purchase's remaining time; its presence stands for the purchase view model.
    std::function<QString()> remainingTimeText;
    QString quantity;
    bool isOpenCryptoPay = false;
};

// The gift-card service's recipient name.
inline const QString kGiftCardRecipientName = QStringLiteral("Qova Pay");

class ConfirmSendingBottomSheet : public BaseBottomSheet {
    Q_OBJECT
public:
    explicit ConfirmSendingBottomSheet(ConfirmSendingOptions options, QWidget* parent = nullptr);

    bool showScrollbar() const { return m_options.outputs.size() >= 4; }
    // A Lightning invoice keeps its own address off the sheet; the other outputs still show theirs.
    static bool isLightningInvoice(const QString& address);

private:
    QWidget* buildContent();
    QWidget* recipientRow(qsizetype index);

    ConfirmSendingOptions m_options;
};

} // namespace qv::kit
