#pragma once
// Tells the user that support for the types of some of their wallets will soon end, why, and what to do;
// lists the wallets. It decides and stores nothing: the dashboard says when and for which wallets.

#include "core/wallet_info.h"
#include "core/wallet_type.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

namespace qv::newui {

class WalletRemovalPopup : public QWidget {
    Q_OBJECT
public:
    static std::optional<QString> deprecationReasonForType(WalletType type);

    // `onClose` runs from the close button.
    WalletRemovalPopup(QList<std::shared_ptr<WalletInfo>> wallets, std::function<void()> onClose,
                       QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The texts in the current language; the popup may stay open while the language changes.
    void retranslate();

    QList<WalletType> m_types;
};

// Shows the popup centred over the context's window; the close button ends it. Null when the context is
// not shown.
QWidget* showWalletRemovalPopup(QWidget* context, QList<std::shared_ptr<WalletInfo>> wallets);

} // namespace qv::newui
