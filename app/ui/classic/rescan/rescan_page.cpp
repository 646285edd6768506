#include "ui/classic/rescan/rescan_page.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/restore/blockchain_height_widget.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

RescanPage::RescanPage(std::shared_ptr<RescanViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("rescan_page"));
    setRoute(true, false);
    setOnClose([this] { popPageOf(this); });
}

QString RescanPage::title() const {
    return m_viewModel->isSilentPaymentsScan() ? S::current().silent_payments_scanning()
                                               : S::current().rescan();
}

QWidget* RescanPage::leading() {
    auto* back = new kit::BackButton;
    back->setObjectName(QStringLiteral("rescan_page_back_button"));
    back->setAccessibleName(QStringLiteral("Go back"));
    connect(back, &QToolButton::clicked, this, [this] { onClose(); });
    return back;
}

QWidget* RescanPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 24);
    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    BlockchainHeightOptions options;
    options.hasDatePicker = !m_viewModel->isMwebScan();
    options.walletType = m_viewModel->walletType();
    options.isSilentPaymentsScan = m_viewModel->isSilentPaymentsScan();
    options.isMwebScan = m_viewModel->isMwebScan();
    options.doSingleScan = reactive::untracked([&] { return m_viewModel->doSingleScan.get(); });
    const std::shared_ptr<RescanViewModel> viewModel = m_viewModel;
    options.toggleSingleScan = [viewModel] {
        reactive::runInAction([&] { viewModel->doSingleScan.set(!viewModel->doSingleScan.get()); });
    };
    options.bitcoinMempoolAPIEnabled = [viewModel] { return viewModel->isBitcoinMempoolAPIEnabled(); };
    options.onHeightOrDateEntered = [viewModel](bool entered) {
        reactive::runInAction([&] { viewModel->isButtonEnabled.set(entered); });
    };
    m_heightEntry = new BlockchainHeightWidget(std::move(options), scroll);
    scroll->setWidget(m_heightEntry);
    column->addWidget(scroll, 1);

    m_button = new kit::LoadingPrimaryButton(S::current().rescan(), kit::ColorRole::primary,
                                             kit::ColorRole::onPrimary, body);
    m_button->setObjectName(QStringLiteral("rescan_page_rescan_button"));
    m_button->setAction([this] { onRescan(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_button, 400));
    m_buttonAutorun = reactive::autorun([this] {
        m_button->setDisabledState(!m_viewModel->isButtonEnabled.get());
        m_button->setLoading(m_viewModel->state.get() == RescanWalletState::rescaning);
    });
    ExceptionHandler::runGuarded(fillSavedHeight());
    return body;
}

void RescanPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_button)
        m_button->setLabel(S::current().rescan());
}

QCoro::Task<> RescanPage::fillSavedHeight() {
    const QPointer<RescanPage> self(this);
    const std::shared_ptr<RescanViewModel> viewModel = m_viewModel;
    const std::optional<int> saved = co_await viewModel->savedRestoreHeight();
    if (!self || !self->m_heightEntry || !saved || *saved <= 0)
        co_return;
    kit::BaseTextFormField* field = self->m_heightEntry->heightField();
    if (field->text().isEmpty())
        field->setText(QString::number(*saved));
}

void RescanPage::onRescan() {
    // The height the entry reports: the digits of the field, so "840,000" scans from 840000.
    const int height = m_heightEntry->height();
    const std::shared_ptr<RescanViewModel> viewModel = m_viewModel;
    if (!viewModel->isSilentPaymentsScan()) {
        ExceptionHandler::runGuarded(viewModel->rescanCurrentWallet(height));
        popPageOf(this);
        return;
    }
    // The alert belongs to the window: the page closes first.
    const QPointer<QWidget> root(window());
    popPageOf(this);
    ExceptionHandler::runGuarded(silentPaymentsScan(viewModel, root, height));
}

QCoro::Task<> RescanPage::silentPaymentsScan(std::shared_ptr<RescanViewModel> viewModel,
                                             QPointer<QWidget> root, int height) {
    const bool served = co_await viewModel->nodeServesSilentPayments();
    if (served) {
        co_await viewModel->rescanCurrentWallet(height);
        co_return;
    }
    if (!root)
        co_return;
    kit::showPopUp(
        [viewModel, height](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("rescan_page_switch_node_cancel");
            options.alertRightActionButtonKey = QStringLiteral("rescan_page_switch_node_confirm");
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.change_current_node_title(),
                                           s.confirm_silent_payments_switch_node(), s.cancel(), s.confirm()};
                },
                {}, {}, options);
            alert->setObjectName(QStringLiteral("rescan_page_switch_node_alert"));
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, [viewModel, height] {
                ExceptionHandler::runGuarded(viewModel->rescanCurrentWallet(height));
            });
            return alert;
        },
        root);
}

} // namespace qv
