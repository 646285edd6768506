#pragma once
// The round Send, Receive, Swap and Scan buttons under the cards, and where a scanned text leads: a
// Lightning payment, a WalletConnect pairing, a node to add, or an ordinary send.

#include "core/wallet_type.h"
#include "ui/new/home/home_services.h"

#include <QCoroTask>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace qv::newui {

class CoinActionButton : public QPushButton {
    Q_OBJECT
public:
    CoinActionButton(QString iconPath, const QString& label, std::function<void()> onPressed,
                     const QString& key, QWidget* parent = nullptr);
    void setDiameter(int diameter);
    int diameter() const { return m_diameter; }
    QString label() const { return m_label; }
    // The ascent and descent of a label's line in its font, from every typeface its text falls back to.
    struct LabelLine {
        qreal ascent = 0;
        qreal descent = 0;
    };
    static QFont labelFont();
    static LabelLine labelLine(const QString& label);
    // The line the buttons of one row share (the tallest ascent and descent of their labels), so that
    // labels drawn by different typefaces stand on one baseline; a button alone uses its own.
    void setSharedLine(LabelLine shared);
    // The room under the circle: the shared line's height, never below the design's.
    int labelRoomHeight() const;
    // Where the label's own line is drawn: under the circle, the button's width, on the shared baseline.
    QRectF labelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QString m_label;
    int m_diameter = 60;
    LabelLine m_shared;
};

class CoinActionRow : public QWidget {
    Q_OBJECT
public:
    static QString sendKey() { return QStringLiteral("home_page_send_button_key"); }
    static QString receiveKey() { return QStringLiteral("home_page_receive_button_key"); }
    static QString swapKey() { return QStringLiteral("home_page_swap_button_key"); }
    static QString scanKey() { return QStringLiteral("home_page_scan_button_key"); }

    explicit CoinActionRow(const HomeServices& services, QWidget* parent = nullptr);
    void setState(bool lightningMode, bool swapEnabled, WalletType type);
    std::vector<CoinActionButton*> buttons() const;

    // Reads a code and follows it; errors of the invoice or LNURL reach the caller.
    QCoro::Task<void> scan();
    // What a scanned text leads to, once read.
    QCoro::Task<void> route(QString text);

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openSend();
    void openReceive();
    void openSwap();
    void relayout();
    CoinActionButton::LabelLine sharedLine() const;

    HomeServices m_services;
    bool m_lightning = false;
    bool m_swap = true;
    WalletType m_type = WalletType::none;
    CoinActionButton* m_send;
    CoinActionButton* m_receive;
    CoinActionButton* m_swapButton;
    CoinActionButton* m_scan;
};

} // namespace qv::newui
