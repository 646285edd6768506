#pragma once
// The scaffold of every classic page: app bar, background (with the user's optional background image)
// and the page's body. Subclasses override the hooks; the page is built on first polish or by
// ensureBuilt(), after the subclass is complete.

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace qv::kit {

enum class AppBarStyle { regular, withShadow, transparent, completelyTransparent };
QString appBarStyleToString(AppBarStyle style);

// The classic navigation bar: leading, middle and trailing slots in a 44-high bar, padded to 60 (80 with
// shadow); with no slot at all it collapses to nothing.
class NavBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 44;
    NavBar(bool withShadow, QWidget* leading, QWidget* middle, QWidget* trailing, bool transparent,
           QWidget* parent = nullptr);
    int barHeight() const { return m_height; }

private:
    int m_height;
};

// Paints the surface with a vertical gradient from surface to the theme's background gradient colour.
class GradientBackground : public QWidget {
    Q_OBJECT
public:
    explicit GradientBackground(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The app bar's back control: a chevron 18 high drawn in the middle of a 40 by 40 hit area.
class BackButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kHitSize = 40;
    static constexpr int kGlyphHeight = 18;
    explicit BackButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class BasePage : public QWidget {
    Q_OBJECT
public:
    explicit BasePage(QWidget* parent = nullptr);

    // Where the page sits in its navigator: the first page of a navigator has no back button. Unset, the
    // page asks the navigator it is shown in when it is built.
    void setRoute(bool hasRoute, bool isFirstRoute);
    // Runs for the default back button; unset, the back button asks the page's navigator to go back.
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    // The settings' background image, drawn behind transparent page frames; empty for none.
    void setBackgroundImage(const QString& path);

    void ensureBuilt();

    // The button Return/Enter presses when no button has the keyboard focus: the one set here, else the
    // page's only shown primary button; none when there are several.
    void setDefaultButton(QAbstractButton* button) { m_defaultButton = button; }
    QAbstractButton* defaultButton() const;
    // The back button the app bar shows; none when it shows none.
    QAbstractButton* backButton() const;
    // Called by the navigator when another route is pushed above the page, and when the page is popped.
    void routeCovered() { pushToNextWidget(); }
    void routePopped() { popWidget(); }

protected:
    virtual QString title() const { return {}; }
    virtual AppBarStyle appBarStyle() const { return AppBarStyle::regular; }
    virtual QWidget* leading();
    virtual QWidget* middle();
    virtual QWidget* trailing() { return nullptr; }
    virtual QWidget* body() = 0;
    virtual bool hidesAppBar() const { return false; }
    virtual bool transparentBackground() const { return false; }
    // The body starts at the page's top edge and the app bar lies over it, instead of above it.
    virtual bool extendsBodyBehindAppBar() const { return false; }
    // The wrapper around the whole built page, such as a GradientBackground; null for none.
    virtual QWidget* rootWrapper(QWidget* page) { return page; }
    virtual void pushToNextWidget() {}
    virtual void popWidget() {}
    virtual void onClose();
    // Sets the page's texts from the text table: once the page is built, and again on every language
    // change, so that an open page follows the setting. The default sets the title again; pages that
    // show texts of their own override it and call it.
    virtual void retranslate();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Tab and Shift+Tab go through the page's controls in reading order, not in the order they were made.
    bool focusNextPrevChild(bool next) override;

private:
    bool m_built = false;
    bool m_routeSet = false;
    bool m_hasRoute = false;
    bool m_isFirstRoute = true;
    std::function<void()> m_onClose;
    QString m_backgroundImagePath;
    QPixmap m_backgroundImage;
    QPointer<QAbstractButton> m_defaultButton;
    QPointer<QLabel> m_titleLabel;
};

} // namespace qv::kit
