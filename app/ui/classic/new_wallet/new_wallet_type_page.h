#pragma once
// The page on which the user picks the coin of a wallet to create, to restore or to set up with a
// hardware device. It lists the types of this build that the device supports; in create mode it also
// decides whether the user is asked about wallet groups first, otherwise the opener's callback decides
// what follows.

#include "core/wallet_enums.h"
#include "core/wallet_type.h"
#include "ui/classic/kit/base_page.h"

#include <QList>

#include <functional>
#include <optional>

namespace qv {

struct NewWalletTypeArguments {
    // Not called in create mode.
    std::function<void(QWidget* context, WalletType type)> onTypeSelected;
    bool isCreate = true;
    std::optional<HardwareWalletType> hardwareWalletType;
};

// The ticker of a type's row (its name is the type's display name).
QString walletTypeRowTicker(WalletType type);

class NewWalletTypePage : public kit::BasePage {
    Q_OBJECT
public:
    explicit NewWalletTypePage(NewWalletTypeArguments arguments, QWidget* parent = nullptr);

    // The listed types, computed once for the page.
    const QList<WalletType>& types() const { return m_types; }
    // What a tap on a row does.
    void onTypeSelected(WalletType type);

protected:
    // A press outside a text field takes the keyboard focus away from it.
    void mousePressEvent(QMouseEvent* event) override;
    QString title() const override;
    QWidget* body() override;
    void retranslate() override;

private:
    QWidget* header(QWidget* parent) const;
    QWidget* row(WalletType type, QWidget* parent);

    NewWalletTypeArguments m_arguments;
    QList<WalletType> m_types;
};

} // namespace qv
