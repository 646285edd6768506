#pragma once
// The review pane of the send confirmation: the total in crypto and fiat, the recipients (none for a
// Lightning payment), the fee with its notice and network, and the bottom that follows the send's state.
// Before the transaction exists it totals the outputs' own amounts and estimates; after, it shows the
// built transaction's amount and fee.

#include "send/view_model/send_view_model.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace qv::newui {

class SendConfirmBottomWidget;

// What the review shows, worked out from the send view model; a change of it rebuilds the pane.
struct SendReview {
    struct Recipient {
        QString address;
        QString amount;
        QString fiat;
        bool operator==(const Recipient&) const = default;
    };
    QString totalAmount;
    QString cryptoSymbol;
    QString fiatTotal;
    // Empty: no recipient block.
    std::vector<Recipient> recipients;
    QString fee;
    QString fiatFee;
    std::optional<QString> notice;
    // Set for the Electrum wallets only.
    std::optional<QString> network;
    bool operator==(const SendReview&) const = default;
};

// Reads what it needs through the view model's observables, so a reaction over it follows them.
SendReview sendReview(const SendViewModel& viewModel);

// A Bitcoin-family network as people name it: "bitcoinMainnet" is "Bitcoin", "bitcoinCashTestnet"
// "Bitcoin Cash Testnet"; a name of another form is shown as it is.
QString networkDisplayName(const QString& storedName);

class SendTransactionDetails : public QWidget {
    Q_OBJECT
public:
    // `close` closes the sheet; the view model must outlive the pane.
    SendTransactionDetails(SendViewModel& viewModel, const QString& title, std::optional<QString> iconPath,
                           std::function<void()> close, QWidget* parent = nullptr);
    ~SendTransactionDetails() override;

    // Kept alive by the commit the swipe starts, for as long as it runs.
    void setOwner(std::shared_ptr<void> owner) { m_owner = std::move(owner); }
    const SendReview& review() const { return m_review; }
    SendConfirmBottomWidget* bottom() const { return m_bottom; }
    QSize sizeHint() const override;

private:
    void retranslate();
    void rebuild(const SendReview& review);

    SendViewModel& m_viewModel;
    std::function<void()> m_close;
    std::shared_ptr<void> m_owner;
    SendReview m_review;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_content = nullptr;
    SendConfirmBottomWidget* m_bottom = nullptr;
    QWidget* m_topBar = nullptr;
    std::vector<reactive::Disposer> m_disposers;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace qv::newui
