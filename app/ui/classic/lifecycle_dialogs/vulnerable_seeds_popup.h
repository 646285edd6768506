#pragma once
// The notice that some Bitcoin wallets use a weak seed: their names, what to do, and where to ask for
// help. It only shows; a tap beside it does nothing, its close button closes it.

#include "ui/classic/kit/alerts.h"

#include <QStringList>

namespace qv {

class VulnerableSeedsPopup : public kit::AlertBackground {
    Q_OBJECT
public:
    static QString messageName() { return QStringLiteral("vulnerable_seeds_message"); }

    // The message's lines; `supportEmail` is the mailbox where error reports go.
    static QString message(const QStringList& affectedWalletNames, const QString& supportEmail);

    // Uses the exception handler's support mailbox when none is given.
    VulnerableSeedsPopup(QWidget* window, const QStringList& affectedWalletNames, QString supportEmail = {});
};

} // namespace qv
