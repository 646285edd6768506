#pragma once
// The current wallet's recovery phrase, legacy phrase, keys and silent-payment keys on tabs, each value
// copied as sensitive data, and the restore code shown full screen. Nothing here is logged.

#include "l10n/texts.h"
#include "lifecycle/wallet_keys_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qv {

namespace kit {
class WarningBox;
} // namespace kit

class WalletKeysPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit WalletKeysPage(std::shared_ptr<WalletKeysViewModel> viewModel, QWidget* parent = nullptr);

    WalletKeysViewModel& viewModel() { return *m_viewModel; }
    // The tab labels in their order.
    QStringList tabLabels() const;

protected:
    QString title() const override;
    QWidget* body() override;
    void retranslate() override;

private:
    QWidget* buildTabs(QWidget* parent);
    QWidget* buildRows(reactive::ObservableList<WalletKeysViewModel::StandartListItem>& list,
                       QWidget* parent);
    QWidget* buildSeedView(bool legacy, QWidget* parent);
    QWidget* buildHeightBox(QWidget* parent);
    QWidget* buildPassphraseBox(QWidget* parent);
    void selectTab(int index);
    // Puts the value on the clipboard as sensitive data and confirms with the label.
    void copy(const QString& label, const QString& value);
    QCoro::Task<> fetchHeight(QPointer<QLabel> value, QPointer<QPushButton> copyButton);
    QCoro::Task<> showQr();

    std::shared_ptr<WalletKeysViewModel> m_viewModel;
    bool m_hasSeeds = false;
    bool m_isLegacySeedOnly = false;
    std::vector<QPushButton*> m_tabs;
    std::vector<QString (S::*)() const> m_tabTexts;
    kit::WarningBox* m_warning = nullptr;
    QStackedWidget* m_views = nullptr;
    std::vector<reactive::Disposer> m_autoruns;
};

} // namespace qv
