#include "ui/classic/details/unspent_coins_details_page.h"

#include "l10n/texts.h"

namespace qv {

namespace {

details::RenderedRow coinRow(const DetailRow& row) {
    if (dynamic_cast<const StandartListItem*>(row.get()))
        return details::copyingRow(*row);
    if (const auto* freeze = dynamic_cast<const UnspentCoinsSwitchItem*>(row.get()))
        return details::switchRow(*freeze);
    if (const auto* note = dynamic_cast<const TextFieldListItem*>(row.get()))
        return details::noteRow(*note);
    if (const auto* explorer = dynamic_cast<const BlockExplorerListItem*>(row.get()))
        return {details::captionRow(*explorer), [onTap = explorer->onTap](QWidget*) {
                    if (onTap)
                        onTap();
                }};
    return details::emptyBox();
}

} // namespace

UnspentCoinsDetailsPage::UnspentCoinsDetailsPage(std::shared_ptr<UnspentCoinsDetailsViewModel> viewModel,
                                                 QWidget* parent)
    // The rows are fixed when the view model is made.
    : details::ObservedDetailsPage(
          [] { return S::current().unspent_coins_details_title(); }, [viewModel] { return viewModel->items(); },
          &coinRow, [viewModel] {}, parent) {
    setObjectName(QStringLiteral("unspent_coins_details_page"));
}

} // namespace qv
