#pragma once
// The error sink's pop-ups in the classic interface: the offer to mail the error report, the Ledger
// alert and the copy pop-up, drawn as the kit's alerts over the root navigator's window.

#include "app_core/exception_handler.h"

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

} // namespace qv
