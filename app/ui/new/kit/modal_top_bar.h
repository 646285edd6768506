#pragma once
// The title bar of a sheet page: a centred title (with an optional image before it, a subtitle after it
// and a small line under it) laid over a row with a leading and a trailing control.

#include "ui/new/kit/kit_style.h"

#include <QMargins>
#include <QWidget>

#include <functional>

class QLabel;

namespace qv::newui {

class HeadingLabel;
class ModernButton;

struct ModalTopBarOptions {
    QString subtitle;
    QString bottomText;
    QWidget* titleLeadingWidget = nullptr;
    KitIcon leadingIcon;
    QWidget* leadingWidget = nullptr;
    QString leadingSemanticLabel;
    std::function<void()> onLeadingPressed;
    KitIcon trailingIcon;
    QWidget* trailingWidget = nullptr;
    QString trailingSemanticLabel;
    std::function<void()> onTrailingPressed;
    QMargins padding{18, 18, 18, 18};
};

class ModalTopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlot = 36;
    static constexpr int kTitleFadeMs = 200;

    // Throws std::invalid_argument when a slot is given both an icon and a widget. The bar takes over
    // the widgets it is given.
    explicit ModalTopBar(const QString& title, ModalTopBarOptions options = {}, QWidget* parent = nullptr);

    QString title() const;
    // A new title cross-fades in.
    void setTitle(const QString& title);
    // A new trailing control cross-fades in; the bar takes it over.
    void setTrailingWidget(QWidget* widget);

    HeadingLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* bottomTextLabel() const { return m_bottom; }
    QWidget* leadingSlot() const { return m_leading; }
    QWidget* trailingSlot() const { return m_trailing; }
    QWidget* titleBlock() const { return m_titleLine; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();
    void fadeIn(QWidget* widget);
    QWidget* buildSlot(const KitIcon& icon, QWidget* widget, const QString& semanticLabel,
                       const std::function<void()>& onPressed, bool leading);

    ModalTopBarOptions m_options;
    QString m_fullTitle;
    QWidget* m_titleLine;
    HeadingLabel* m_title;
    QLabel* m_subtitle = nullptr;
    QLabel* m_bottom = nullptr;
    QWidget* m_leading;
    QWidget* m_trailing;
};

} // namespace qv::newui
