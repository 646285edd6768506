#pragma once
// The list of used derivations of a restore phrase, one card each; a tap closes the page with that
// derivation as its result, going back closes it with none.

#include "l10n/texts.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <QCoroTask>
#include <QPushButton>

#include <memory>

class QStackedLayout;

namespace qv {

// One candidate: its title, then path (when there is one), address, balance and transaction count.
class DerivationCard : public QPushButton {
    Q_OBJECT
public:
    DerivationCard(const DerivationInfo& info, QWidget* parent = nullptr);
    // The description, else the last dot-separated part of the derivation type's text form.
    static QString titleOf(const DerivationInfo& info);
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

class WalletRestoreChooseDerivationPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit WalletRestoreChooseDerivationPage(
        std::shared_ptr<WalletRestoreChooseDerivationViewModel> viewModel, QWidget* parent = nullptr);

protected:
    QString title() const override { return S::current().choose_derivation(); }
    QWidget* body() override;

private:
    QCoro::Task<> load();
    void showList(const QList<DerivationInfo>& infos);
    void showMessage(const QString& text);

    std::shared_ptr<WalletRestoreChooseDerivationViewModel> m_viewModel;
    QStackedLayout* m_stack = nullptr;
};

} // namespace qv
