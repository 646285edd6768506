#pragma once
// The header card of the WalletConnect connections page: the WalletConnect icon, its name and what the
// page is for, centred in a rounded card.

#include <QFrame>

namespace qv::newui {

class WCHeroCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kIconSize = 64;
    explicit WCHeroCard(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace qv::newui
