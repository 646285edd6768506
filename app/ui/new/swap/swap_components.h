#pragma once
// The swap page's small parts: the source selector of a swap from send, the section and pair headers,
// the limit pill, the provider preview and the footer of a swap from send. Each reads the view model it
// is given and keeps no swap state of its own.

#include "exchange/exchange_view_model_interface.h"

#include <qvreactive/reactive.h>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

#include <functional>
#include <memory>
#include <vector>

namespace qv::newui {

// A tappable frame: runs its action on a click or on Space/Enter.
class TapFrame : public QFrame {
    Q_OBJECT
public:
    explicit TapFrame(std::function<void()> onTap, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onTap;
};

// An icon from the application's assets, tinted unless `tint` is invalid.
QWidget* swapIcon(const QString& assetPath, int size, const QColor& tint, QWidget* parent = nullptr);

struct SwapSourceSelectorArgs {
    QString iconPath;
    QString symbol;
    QString balance;
    std::function<void()> onTap;
    QString chainIconPath;
    QString walletName;
};
class SwapSourceSelector : public QWidget {
    Q_OBJECT
public:
    explicit SwapSourceSelector(const SwapSourceSelectorArgs& args, QWidget* parent = nullptr);
};

class SwapSectionHeader : public QWidget {
    Q_OBJECT
public:
    SwapSectionHeader(const QString& label, const QString& value, const QString& iconPath,
                      QWidget* parent = nullptr);
    void setLabel(const QString& label);

private:
    QLabel* m_label;
};

class SwapModalHeader : public QWidget {
    Q_OBJECT
public:
    SwapModalHeader(const QString& depositIconPath, const QString& receiveIconPath,
                    QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_title;
};

// The warning pill under the send box while the deposit amount is outside the providers' limits.
class SwapLimitPopup : public QLabel {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;

    explicit SwapLimitPopup(std::shared_ptr<ExchangeViewModelInterface> viewModel, QWidget* parent = nullptr);

    // Whether the pill is shown, or on its way in; its opacity.
    bool isShown() const { return m_shown; }
    qreal opacity() const;

private:
    void showPill(bool shown);

    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPropertyAnimation* m_fade = nullptr;
    QPropertyAnimation* m_resize = nullptr;
    bool m_shown = false;
    reactive::Disposer m_autorun;
};

// Which provider and rate the quote rests on; a tap opens the provider selector.
class SwapProviderPreview : public QWidget {
    Q_OBJECT
public:
    SwapProviderPreview(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                        std::function<void()> openSelector, QWidget* parent = nullptr);

private:
    void refresh();
    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    std::function<void()> m_openSelector;
    TapFrame* m_box;
    QLabel* m_provider;
    QLabel* m_rate;
    reactive::Disposer m_autorun;
};

// The swap from send's footer: the deposit amount with its fiat value and the provider pill.
class AnyPaySwapFooter : public QWidget {
    Q_OBJECT
public:
    AnyPaySwapFooter(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                     std::function<void()> openSelector, QWidget* parent = nullptr);

private:
    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    QLabel* m_noProvider;
    QWidget* m_row;
    QLabel* m_amount;
    TapFrame* m_pill;
    QLabel* m_provider;
    reactive::Disposer m_autorun;
};

// A rounded card's ground on the frame itself, not on the frames (labels) inside it.
void styleCard(QFrame* frame, const QColor& ground, int radius, const QColor& border = {});

// A one-button alert whose button (found by `buttonKey`) closes it. Title and text are asked again on every
// language change while it is open; the button reads `ok`.
QDialog* oneButtonAlert(QWidget* window, std::function<std::pair<QString, QString>()> titleAndText,
                        const QString& buttonKey);
// Closes the alert when the button of that key is pressed, after the button's own action.
void closeOnButton(QDialog* alert, const QString& buttonKey);

// The height a sheet's content needs at the width the sheet gives it, wrapped texts included.
QSize sheetContentSizeHint(const QWidget& content);

// The provider shown for the quote: the forced one, else the displayed best-rate one.
ExchangeProviderPtr shownProvider(const ExchangeViewModelInterface& viewModel);

} // namespace qv::newui
