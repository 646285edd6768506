#pragma once
// Confirms that a gift-card order has been paid: amount, fee, the card, the order id (copyable) and a
// note that the card arrives by e-mail.

#include "ui/classic/kit/web_image.h"

#include <QFrame>
#include <QString>

#include <functional>

namespace qv::kit {

struct TransactionSentContent {
    QString titleText;
    QString amountLabel, amountText, fiatAmountText;
    QString cardName;       // the paid output's recipient profile name
    QString cardFiatAmount; // the paid output's fiat amount
    // An asset, or a web address fetched through the loader (none: a web picture is not shown).
    QString cardImagePath;
    WebImageLoaderPtr imageLoader;
    QString feeLabel, feeText, feeFiatText;
    QString quantityText;
    std::function<void()> onClose;
    QString orderIdLabel = QStringLiteral("Order ID");
    QString orderId;
};

class QovaPayTransactionSentBottomSheet : public QFrame {
    Q_OBJECT
public:
    explicit QovaPayTransactionSentBottomSheet(TransactionSentContent content, QWidget* parent = nullptr);

private:
    TransactionSentContent m_content;
};

} // namespace qv::kit
