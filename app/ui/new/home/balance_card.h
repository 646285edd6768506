#pragma once
// One balance card (painted: gradient, artwork, texts, action pills, menu button) and the home tab's
// animated stack of them, which selects an account by a tap and hides the balances by a long press.

#include "core/card_design.h"
#include "core/money.h"
#include "send/send_page_params.h"
#include "ui/new/home/home_rules.h"
#include "ui/new/home/home_services.h"

#include <qvreactive/reactive.h>

#include <QBrush>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QPushButton;
class QTimer;

namespace qv::newui {

class Tween;

// The card gradient laid over the box, as the cards draw it.
QBrush cardGradientBrush(const CardGradient& gradient, const QRectF& box);

struct BalanceCardAction {
    enum class Icon { arrowDown, arrowUp, chevronForward };
    QString label;
    Icon icon = Icon::chevronForward;
    std::function<void()> onTap;
    double iconSize = 12;
};

struct BalanceCardData {
    double width = 343;
    double cornerRadius = 20;
    std::optional<Money> accountBalance;
    QString title;
    QString balanceText;
    QString fiatText;
    QString fiatCurrencyTitle;
    bool showCombinedBalance = false;
    std::optional<int> accountNumber;
    bool capitalizeAssetTitle = true;
    QString assetTitle;
    bool isSelected = false;
    CardDesign design;
    std::vector<BalanceCardAction> actions;
    int animationDuration = 150;
    std::function<void()> onMenuTap;

    static constexpr const char* specialArtwork = "assets/new-ui/balance_card_backgrounds/corvane.svg";

    QString shownAssetText() const;
    QString shownTitle() const;
    QString mainAmount() const;
    QString secondLine() const;
    // The menu button exists for every design but the special full-card artwork.
    bool hasMenuButton() const;
    bool topBlockEmpty() const;
    double height() const { return width * CardStackGeometry::kHeightRatio; }
};

class BalanceCard : public QWidget {
    Q_OBJECT
public:
    static QString menuKey() { return QStringLiteral("balance_card_menu_button_key"); }

    explicit BalanceCard(QWidget* parent = nullptr);
    void setData(BalanceCardData data);
    const BalanceCardData& data() const { return m_data; }
    // The drawn size as a share of the card's own (the stack shrinks the cards behind).
    void setScale(double scale);
    double scale() const { return m_scale; }
    // How far the front card's main line has faded in (the account amount fades the other way).
    double frontShown() const;

signals:
    void tapped();
    void longPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeChildren();

    BalanceCardData m_data;
    double m_scale = 1;
    Tween* m_front;
    QPushButton* m_menu;
    std::vector<QPushButton*> m_pills;
    QTimer* m_longPress;
    bool m_pressed = false;
    bool m_longPressed = false;
};

class CardsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    CardsView(const HomeServices& services, std::function<void()> onOpenAccounts,
              std::function<void()> onOpenCardCustomizer, QWidget* parent = nullptr);
    ~CardsView() override;

    int selectedIndex() const { return m_selectedIndex.get(); }
    const CardStackGeometry& geometry() const { return m_geometry; }
    // The card at a stack position; null when it is not drawn.
    BalanceCard* cardAt(int position) const;
    int runs() const { return m_runs; }
    bool hideAccountInfo() const;

    // The send sheets of the Lightning card's pills.
    QCoro::Task<void> depositToL2();
    QCoro::Task<void> withdrawFromL2();

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    // The box's height on its way to the stack's (`geometry().boxHeight`).
    double boxHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place(bool animate);
    void onTap(int position);
    void onLongPress(int position);
    BalanceCardData cardData(int position, int accountIndex) const;
    QCoro::Task<void> selectAccount(int position, int accountIndex);
    void openSend(const std::optional<QString>& address, UnspentCoinType coinType, SendPageModes mode);

    HomeServices m_services;
    DashboardViewModel& m_viewModel;
    std::function<void()> m_onOpenAccounts;
    std::function<void()> m_onOpenCardCustomizer;
    reactive::Observable<int> m_selectedIndex{0};
    reactive::Observable<int> m_width{0};
    std::vector<int> m_stack; // account index per position
    std::map<QString, QPointer<BalanceCard>> m_cards;
    CardStackGeometry m_geometry;
    Tween* m_height;
    int m_runs = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    reactive::Disposer m_orderReaction;
    reactive::Disposer m_autorun;
};

} // namespace qv::newui
