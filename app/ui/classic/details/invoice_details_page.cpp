#include "ui/classic/details/invoice_details_page.h"

#include "l10n/texts.h"

namespace qv {

details::RenderedRow sessionDetailsRow(const DetailRow& row, bool withRawStatus) {
    if (const auto* status = dynamic_cast<const DetailsListStatusItem*>(row.get()))
        return details::statusRow(*status, withRawStatus);
    // The extra line is not shown on these pages.
    if (const auto card = std::dynamic_pointer_cast<const TradeDetailsListCardItem>(row))
        return details::cardRow(card, false);
    if (const auto* track = dynamic_cast<const TrackTradeListItem*>(row.get()))
        return {details::captionRow(*track), [onTap = track->onTap](QWidget*) {
                    if (onTap)
                        onTap();
                }};
    if (const auto* explorer = dynamic_cast<const BlockExplorerListItem*>(row.get()))
        return {details::captionRow(*explorer), [onTap = explorer->onTap](QWidget*) {
                    if (onTap)
                        onTap();
                }};
    return details::copyingRow(*row);
}

AnonpayDetailsPage::AnonpayDetailsPage(std::shared_ptr<AnonpayDetailsViewModel> viewModel, QWidget* parent)
    : details::ObservedDetailsPage(
          [] { return S::current().invoice_details(); }, [viewModel] { return viewModel->items.get(); },
          [](const DetailRow& row) { return sessionDetailsRow(row, false); },
          [viewModel] { viewModel->cancel(); }, parent) {
    setObjectName(QStringLiteral("anonpay_details_page"));
}

} // namespace qv
