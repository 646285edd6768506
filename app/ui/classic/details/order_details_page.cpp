#include "ui/classic/details/order_details_page.h"

#include "l10n/texts.h"
#include "ui/classic/details/qova_pay_order_list_card.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QPointer>
#include <QTimer>

namespace qv {

namespace {

details::RenderedRow giftCardRow(const QovaPayDetailsListCardItem& item,
                                 const kit::WebImageLoaderPtr& loader) {
    QovaPayOrderListCardData data;
    data.orderId = item.id;
    data.createdAt = item.createdAtText;
    data.quantity = item.quantityText;
    data.total = item.amountText;
    data.pair = item.fromCurrency + QStringLiteral(" → ") + item.toCurrency;
    data.lightTheme = kit::ThemeX::currentTheme().isLight();
    if (!item.cards.empty())
        data.imageUrl = item.cards.front().cardImageUrl;
    data.onTap = [onTap = item.onTap](QWidget* context) {
        if (!onTap)
            return;
        details::WidgetRowContext rowContext(context);
        onTap(rowContext);
    };
    return {kit::StandardListWidgetRow{[data, loader](QWidget* parent) -> QWidget* {
                                           return new QovaPayOrderListCard(data, loader, parent);
                                       },
                                       QStringLiteral("qova_pay_order_list_card")}};
}

details::RowRenderer orderRows(kit::WebImageLoaderPtr loader) {
    return [loader](const DetailRow& row) -> details::RenderedRow {
        if (const auto* status = dynamic_cast<const DetailsListStatusItem*>(row.get()))
            return details::statusRow(*status, false);
        if (const auto* card = dynamic_cast<const QovaPayDetailsListCardItem*>(row.get()))
            return giftCardRow(*card, loader);
        if (const auto* track = dynamic_cast<const TrackTradeListItem*>(row.get()))
            return details::plainActionRow(*track, track->onTap);
        return details::plainCopyingRow(*row);
    };
}

} // namespace

OrderDetailsPage::OrderDetailsPage(std::shared_ptr<OrderDetailsViewModel> viewModel,
                                   kit::WebImageLoaderPtr imageLoader, QWidget* parent)
    : details::ObservedDetailsPage(
          [] { return QStringLiteral("Order Details"); }, [viewModel] { return viewModel->items.get(); },
          orderRows(std::move(imageLoader)), [viewModel] { viewModel->cancel(); }, parent),
      m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("order_details_page"));
    // Runs at once too: an order opened after its session expired says so right away.
    m_expiredReaction =
        reactive::reaction([this] { return m_viewModel->isQovaPaySessionExpired.get(); },
                           [this](bool expired) {
                               if (!expired)
                                   return;
                               const QPointer<OrderDetailsPage> self(this);
                               QTimer::singleShot(0, this, [self] {
                                   if (self && !self->m_popped)
                                       self->showExpired();
                               });
                           },
                           {.name = "OrderDetailsPage.sessionExpired", .fireImmediately = true});
}

OrderDetailsPage::~OrderDetailsPage() {
    m_expiredReaction = {};
    m_viewModel->cancel();
}

void OrderDetailsPage::popWidget() {
    m_popped = true;
    m_expiredReaction = {};
    details::ObservedDetailsPage::popWidget();
}

void OrderDetailsPage::showExpired() {
    kit::showPopUp(
        [](QWidget* window) -> QDialog* {
            const QString key = QStringLiteral("order_session_expired_button");
            auto* alert = new kit::AlertWithOneAction(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.error(), s.qova_pay_session_expired(), {}, s.ok()};
                },
                {}, true, key);
            alert->setObjectName(QStringLiteral("order_session_expired_alert"));
            kit::closeOnPress(alert, key);
            return alert;
        },
        this);
}

} // namespace qv
