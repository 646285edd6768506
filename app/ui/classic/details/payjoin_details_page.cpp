#include "ui/classic/details/payjoin_details_page.h"

#include "l10n/texts.h"
#include "ui/classic/details/invoice_details_page.h"

namespace qv {

PayjoinDetailsPage::PayjoinDetailsPage(std::shared_ptr<PayjoinDetailsViewModel> viewModel, QWidget* parent)
    : details::ObservedDetailsPage(
          [] { return S::current().payjoin_details(); }, [viewModel] { return viewModel->items.get(); },
          [](const DetailRow& row) { return sessionDetailsRow(row, true); },
          [viewModel] { viewModel->cancel(); }, parent) {
    setObjectName(QStringLiteral("payjoin_details_page"));
}

} // namespace qv
