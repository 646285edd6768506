#pragma once
// The sheets of the receive page: the address-type selector, the amount, the label and the payjoin copy
// sheet. Each has a top bar with a close icon that closes it without a result.

#include "send/receive/receive_option_view_model.h"
#include "send/receive/wallet_address_edit_or_create_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::kit {
class LoadingPrimaryButton;
}

namespace qv::newui {

class Tween;

struct ReceiveOptionGroups {
    std::vector<ReceivePageOption> main;
    std::vector<ReceivePageOption> more;
};
// Up to three options are all main ones. The main group leads with Lightning (with the Lightning flag)
// or Standard, the rest by name; the others keep the wallet's order.
ReceiveOptionGroups receiveOptionGroups(const std::vector<ReceivePageOption>& options, bool lightning);
// An address type's name as shown: the option's value is also its identity in code, the table gives
// the shown text where it has one.
QString receiveOptionName(const ReceivePageOption& option);

class ReceiveAddressTypeSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    using Done = std::function<void(std::optional<ReceivePageOption>)>;

    ReceiveAddressTypeSelector(std::shared_ptr<ReceiveOptionViewModel> viewModel, bool lightning, Done done,
                               QWidget* parent = nullptr);

    bool isMoreExpanded() const { return m_moreExpanded; }
    // The More Options arrow's turn in degrees: 0 points down (open), 180 up (closed).
    Tween* moreArrowTurn() const { return m_moreTurn; }
    void setMoreExpanded(bool expanded);
    // The option names in the order the rows show them.
    QStringList rowNames() const;
    void choose(const ReceivePageOption& option);

private:
    std::shared_ptr<ReceiveOptionViewModel> m_viewModel;
    Done m_done;
    bool m_moreExpanded = false;
    QWidget* m_moreRows = nullptr;
    Tween* m_moreTurn = nullptr;
    QStringList m_names;
};

class ReceiveAmountModal : public QWidget {
    Q_OBJECT
public:
    ReceiveAmountModal(std::shared_ptr<WalletAddressListViewModel> viewModel, std::function<void()> close,
                       QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    // Takes the field's text and closes when it is an amount that can be requested (an empty field keeps
    // the amount); else shows why under the field and stays open.
    void submit();
    // The message under the field, empty when none shows.
    QString shownError() const;

private:
    void showError(const std::optional<QString>& error);
    void refreshCurrency();
    void pickToken();
    void pickCurrency();

    std::shared_ptr<WalletAddressListViewModel> m_viewModel;
    std::function<void()> m_close;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_currencyButton = nullptr;
    QPushButton* m_tokenButton = nullptr;
    std::vector<reactive::Disposer> m_disposers;
};

class ReceiveLabelModal : public QWidget {
    Q_OBJECT
public:
    // Closes with the saved label; without `done` the sheet that holds it closes.
    using Done = std::function<void(std::optional<QString>)>;

    ReceiveLabelModal(std::shared_ptr<WalletAddressEditOrCreateViewModel> viewModel, Done done,
                      QWidget* parent = nullptr);
    ~ReceiveLabelModal() override;

    static QStringList suggestions();
    QLineEdit* field() const { return m_field; }
    void submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finish(std::optional<QString> label);

    std::shared_ptr<WalletAddressEditOrCreateViewModel> m_viewModel;
    Done m_done;
    QLineEdit* m_field = nullptr;
    kit::LoadingPrimaryButton* m_continue = nullptr;
    bool m_filled = false;
    bool m_closed = false;
    std::vector<reactive::Disposer> m_disposers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class PayjoinCopyModal : public QWidget {
    Q_OBJECT
public:
    // `fullUri` carries the payjoin parameters; `amount` is the canonical coin text, empty for none.
    PayjoinCopyModal(QString address, QString amount, QString fullUri, std::function<void()> close,
                     QWidget* parent = nullptr);

    // The text of the Standard row: a plain payment request with the amount, else the address.
    QString standardText() const;
    const QString& payjoinText() const { return m_full; }
    void copy(bool payjoin);

private:
    QString m_address;
    QString m_amount;
    QString m_full;
    std::function<void()> m_close;
};

} // namespace qv::newui
