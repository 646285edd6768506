#pragma once
// The bridge transfers of the current wallet, in progress and past, each row leading to the transfer's
// details with its copyable rows and the source chain's explorer link.

#include "web3/bridge_view_models.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace qv::newui {

// A chain's name by its id; empty when unknown.
using ChainNameLookup = std::function<QString(int chainId)>;
// The EVM proxy's chain registry.
ChainNameLookup registryChainNames();

// One transfer: the two chains, amount and token, a status dot and label, the creation time.
class TransferHistoryRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;
    TransferHistoryRow(const BridgeTransfer& transfer, const ChainNameLookup& chainName,
                       std::function<void()> onTap, QWidget* parent = nullptr);
    // "completed" green, "failed" the theme's error colour, any other amber.
    static QColor statusColor(const QString& status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onTap;
};

class BridgeHistoryPage : public QWidget {
    Q_OBJECT
public:
    // Opens the details of a transfer over the page.
    using OpenDetails = std::function<void(QWidget* context, const BridgeTransfer& transfer)>;
    BridgeHistoryPage(std::shared_ptr<BridgeHistoryViewModelInterface> viewModel, ChainNameLookup chainName,
                      OpenDetails openDetails, QWidget* parent = nullptr);

private:
    void rebuild();

    std::shared_ptr<BridgeHistoryViewModelInterface> m_viewModel;
    ChainNameLookup m_chainName;
    OpenDetails m_openDetails;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_column = nullptr;
    reactive::Disposer m_autorun;
};

class BridgeDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit BridgeDetailPage(std::shared_ptr<BridgeDetailsViewModelInterface> viewModel,
                              QWidget* parent = nullptr);

private:
    void rebuild();

    std::shared_ptr<BridgeDetailsViewModelInterface> m_viewModel;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_sections = nullptr;
    reactive::Disposer m_autorun;
};

} // namespace qv::newui
