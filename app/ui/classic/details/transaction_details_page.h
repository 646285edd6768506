#pragma once
// "/transaction_info": the rows of one wallet transaction, its addresses laid out for reading, and
// "Bump fee" while the payment can still be replaced.

#include "core/wallet_type.h"
#include "dashboard/transaction_details_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace qv {

class SelectButton;

namespace details {
class DetailRowsList;
}

// The address layout of a row's value: blocks split at blank lines (a block of several lines starts
// with its label), else one line per address with a short first line (under 20 characters) as label.
// Labels are plain text, addresses segmented for the wallet type; each block ends with an 8 gap.
QWidget* getFormattedAddress(QWidget* context, const QString& value, WalletType walletType);

// The text a tap on a row copies: the transaction id without its "_incoming"/"_outgoing" end.
QString transactionDetailsCopyText(const TransactionDetailsListItem& row);

class TransactionDetailsPage : public kit::BasePage {
    Q_OBJECT
public:
    // refreshFeeRates (none: nothing) asks the wallet's fee rates anew for the fee bump.
    TransactionDetailsPage(std::shared_ptr<TransactionDetailsViewModel> viewModel,
                           std::function<void()> refreshFeeRates = {}, QWidget* parent = nullptr);
    ~TransactionDetailsPage() override;

    details::DetailRowsList* list() const { return m_list; }

protected:
    QString title() const override;
    QWidget* body() override;
    void retranslate() override;

private:
    void bumpFee();

    std::shared_ptr<TransactionDetailsViewModel> m_viewModel;
    details::DetailRowsList* m_list = nullptr;
    SelectButton* m_bump = nullptr;
    reactive::Disposer m_bumpAutorun;
};

} // namespace qv
