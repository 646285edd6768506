#pragma once
// The error sink's pop-ups in the classic interface: the offer to mail the error report, the Ledger
// alert and the copy pop-up, drawn as the kit's alerts over the root navigator's window.

#include "app_core/exception_handler.h"
#include "lifecycle/wallet_loading_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qv {

class ClassicErrorPresenter : public ErrorPresenter {
public:
    // The navigator is looked at on every call: no pop-up appears while its window is gone or hidden.
    explicit ClassicErrorPresenter(QPointer<QWidget> navigator) : m_navigator(std::move(navigator)) {}

    bool hasNavigatorContext() const override;
    QCoro::Task<bool> offerErrorReport() override;
    QCoro::Task<> showLedgerError(QString messageKey) override;
    QCoro::Task<bool> showCopyPopup(QString text) override;
    void copyToClipboard(const QString& text) override;

    // The English text of a Ledger message key; the key itself when it is not one of them.
    static QString ledgerMessage(const QString& messageKey);

private:
    QPointer<QWidget> m_navigator;
};

// The recovery pass's dialogs over the root navigator's window: the notice, then the seeds with a copy
// button that puts them on the clipboard as sensitive data.
class ClassicCorruptedSeedsPresenter : public CorruptedSeedsPresenter {
public:
    explicit ClassicCorruptedSeedsPresenter(QPointer<QWidget> navigator)
        : m_navigator(std::move(navigator)) {}

    QCoro::Task<bool> showCorruptedSeedsNotice() override;
    QCoro::Task<> showSeeds(QString text) override;

private:
    QPointer<QWidget> m_navigator;
};

} // namespace qv
