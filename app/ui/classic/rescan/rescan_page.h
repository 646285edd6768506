#pragma once
// Scans the current wallet again from a height or a date: a silent-payments scan for Bitcoin (after
// asking when the node cannot serve one), an MWEB scan for Litecoin (height only), the wallet's own
// rescan otherwise.

#include "lifecycle/rescan_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace qv {

class BlockchainHeightWidget;

namespace kit {
class LoadingPrimaryButton;
}

class RescanPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit RescanPage(std::shared_ptr<RescanViewModel> viewModel, QWidget* parent = nullptr);

    BlockchainHeightWidget* heightEntry() const { return m_heightEntry; }

protected:
    QString title() const override;
    QWidget* leading() override;
    QWidget* body() override;
    void retranslate() override;

private:
    void onRescan();
    QCoro::Task<> fillSavedHeight();
    // After the page has closed: asks whether to switch nodes when the current one cannot serve the scan.
    static QCoro::Task<> silentPaymentsScan(std::shared_ptr<RescanViewModel> viewModel,
                                            QPointer<QWidget> root, int height);

    std::shared_ptr<RescanViewModel> m_viewModel;
    BlockchainHeightWidget* m_heightEntry = nullptr;
    kit::LoadingPrimaryButton* m_button = nullptr;
    reactive::Disposer m_buttonAutorun;
};

} // namespace qv
