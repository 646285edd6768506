#pragma once
// The bridge flow inside one sheet with its own route stack: the amount, the destination network, the
// receiving wallet or a typed address, then the confirmation sheet that quotes and sends, and the success
// sheet over the amount page. Every page renders the one bridge view model of the flow.

#include "web3/bridge_view_models.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace qvprefs {
class Preferences;
}

namespace qv::newui {

class ModalNavigator;

// What the flow needs beyond its view models.
struct BridgeFlowServices {
    // Closes the whole flow (the sheet that holds its navigator).
    std::function<void()> closeFlow;
    // The in-app review after a transfer; the preferences keep when it was last asked.
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::function<void()> askForReview;
};

class BridgeAmountPage : public QWidget {
    Q_OBJECT
public:
    BridgeAmountPage(CryptoCurrency::Ptr token, std::shared_ptr<BridgeViewModelInterface> viewModel,
                     std::shared_ptr<BridgeHistoryViewModelInterface> history, BridgeFlowServices services,
                     QWidget* parent = nullptr);
    ~BridgeAmountPage() override;

    QLineEdit* field() const { return m_field; }
    bool showsHint() const;
    // The success sheet: opened over the flow's pages once a transfer has been sent.
    void showBridgeSuccessBottomSheet();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshHint();
    // The amount message of a text that is no amount of the token; none for an empty one.
    std::optional<QString> fieldError(const QString& typed) const;

    std::shared_ptr<BridgeViewModelInterface> m_viewModel;
    std::shared_ptr<BridgeHistoryViewModelInterface> m_history;
    BridgeFlowServices m_services;
    QLineEdit* m_field = nullptr;
    QLabel* m_fieldError = nullptr;
    std::vector<reactive::Disposer> m_disposers;
};

class BridgeNetworkPage : public QWidget {
    Q_OBJECT
public:
    explicit BridgeNetworkPage(std::shared_ptr<BridgeViewModelInterface> viewModel,
                               QWidget* parent = nullptr);

private:
    std::shared_ptr<BridgeViewModelInterface> m_viewModel;
};

class BridgeReceivingWalletPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGroupRowHeight = 62;
    static constexpr int kPlainRowHeight = 48;
    explicit BridgeReceivingWalletPage(std::shared_ptr<BridgeViewModelInterface> viewModel,
                                       QWidget* parent = nullptr);
    BridgeViewModelInterface& bridgeViewModel() const { return *m_viewModel; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    std::shared_ptr<BridgeViewModelInterface> m_viewModel;
    QWidget* m_list = nullptr;
    reactive::Disposer m_autorun;
};

class BridgeReceiveAddressInputPage : public QWidget {
    Q_OBJECT
public:
    explicit BridgeReceiveAddressInputPage(std::shared_ptr<BridgeViewModelInterface> viewModel,
                                           QWidget* parent = nullptr);
    BridgeViewModelInterface& bridgeViewModel() const { return *m_viewModel; }
    QLineEdit* field() const { return m_field; }
    // Continue: a recipient only when the destination chain's validator accepts the trimmed text.
    void proceed();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::shared_ptr<BridgeViewModelInterface> m_viewModel;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    reactive::Disposer m_successDisposer;
};

// The pill from the source network to the destination's.
QWidget* networkPathPill(const QString& sourceName, const QString& destinationName);

class ExpandableBridgeDetailRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandMs = 200;
    ExpandableBridgeDetailRow(const QString& label, const QString& value, const QString& detail,
                              bool expandable, QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    bool isExpandable() const { return m_expandable; }
    void toggle();
    // How far the chevron has turned, in degrees: 0 closed, 180 open.
    qreal chevronAngle() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_expandable;
    bool m_expanded = false;
    class Chevron;
    Chevron* m_chevron = nullptr;
    QLabel* m_detail = nullptr;
};

// From (the wallet and its address), to (the wallet or the address) and the fee.
class ConfirmDetailsCard : public QWidget {
    Q_OBJECT
public:
    explicit ConfirmDetailsCard(std::shared_ptr<BridgeViewModelInterface> viewModel,
                                QWidget* parent = nullptr);

private:
    void rebuild();
    std::shared_ptr<BridgeViewModelInterface> m_viewModel;
    reactive::Disposer m_autorun;
};

class BridgeConfirmSheet : public QWidget {
    Q_OBJECT
public:
    explicit BridgeConfirmSheet(std::shared_ptr<BridgeViewModelInterface> viewModel,
                                QWidget* parent = nullptr);
    BridgeViewModelInterface& bridgeViewModel() const { return *m_viewModel; }

protected:
    // The sheet is made again in the new language, with what it shows.
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void close();

    std::shared_ptr<BridgeViewModelInterface> m_viewModel;
    QWidget* m_body = nullptr;
    QWidget* m_bottom = nullptr;
    std::vector<reactive::Disposer> m_disposers;
    reactive::Disposer m_successDisposer;
};

// Opens the flow for a token in a sheet over the context: the amount page first.
ModalNavigator* openBridgeFlow(QWidget* context, CryptoCurrency::Ptr token,
                               std::shared_ptr<BridgeViewModelInterface> viewModel,
                               std::shared_ptr<BridgeHistoryViewModelInterface> history,
                               BridgeFlowServices services);

// A wallet type's own name, "polygon".
QString walletTypeName(WalletType type);
// The source network's name as shown: the wallet type's name with its first letter in upper case.
QString sourceNetworkName(const BridgeViewModelInterface& viewModel);

} // namespace qv::newui
