#pragma once
// The home tab's stack of balance cards with the unconfirmed-balance row under it, over a dashboard, in a
// window of their own laid out as the home lays them out. Links: qv_ui_new_home.

#include "ui/new/home/balance_card.h"
#include "ui/new/home/new_home_page.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace qv::test {

struct HomeFront {
    void build(const HomeServices& services) {
        window = std::make_unique<QWidget>();
        window->resize(420, 700);
        cards = new newui::CardsView(services, {}, {}, window.get());
        cards->setGeometry(0, 0, 420, cards->heightForWidth(420));
        unconfirmed = new newui::UnconfirmedBalanceWidget(services, window.get());
        unconfirmed->setGeometry(0, cards->height() + 12, 420, 48);
        window->show();
        QApplication::processEvents();
    }
    // The selected card in front of the stack; null before one is drawn.
    const newui::BalanceCard* frontCard() const {
        for (const newui::BalanceCard* card : cards->findChildren<newui::BalanceCard*>())
            if (card->isVisible() && card->data().isSelected)
                return card;
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    newui::CardsView* cards = nullptr;
    newui::UnconfirmedBalanceWidget* unconfirmed = nullptr;
};

} // namespace qv::test
