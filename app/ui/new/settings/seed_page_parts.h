#pragma once
// The pieces the pages around the recovery phrase share: a scrolling body over a soft gradient with the
// buttons at the foot, the centred header of picture, title and text, the hero picture, the tickable
// acknowledgement row, and the warning colour of their texts.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace qv::kit {
class NewSimpleCheckbox;
}

namespace qv::newui {

class StackedButtons;

// 0xFF312938 in the light theme, 0xFFFFB84E in the dark and black ones.
QColor seedWarningColor();

// A centred, wrapping text of the page bodies (letter spacing -0.07).
QLabel* seedBodyText(const QString& text, const QColor& color, const QString& name,
                     QWidget* parent = nullptr);

class SeedPageScaffold : public QWidget {
    Q_OBJECT
public:
    // Takes the body and the buttons over.
    SeedPageScaffold(QWidget* body, StackedButtons* buttons, bool alignTop, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }
    StackedButtons* buttons() const { return m_buttons; }
    // Puts other buttons (or none) at the foot.
    void setButtons(StackedButtons* buttons);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* m_scroll;
    QWidget* m_foot;
    StackedButtons* m_buttons = nullptr;
};

// Picture, title (announced as a heading) and body, centred; the header takes the widgets over.
QWidget* seedPageHeader(QWidget* image, const QString& title, QWidget* body, int imageGap, int titleGap,
                        QWidget* parent = nullptr);
// The shield, or the warning sign for the theme's brightness; 200 by 175.
QWidget* seedHeroImage(bool isWarning, QWidget* parent = nullptr);

// One acknowledgement: a tap anywhere on the row flips it. One accessible check box named by its text.
class SeedCheckboxRow : public QAbstractButton {
    Q_OBJECT
public:
    SeedCheckboxRow(const QString& iconPath, const QString& text, bool value,
                    std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    QLabel* textLabel() const { return m_text; }
    kit::NewSimpleCheckbox* box() const { return m_box; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::function<void(bool)> m_onChanged;
    QWidget* m_icon;
    QLabel* m_text;
    kit::NewSimpleCheckbox* m_box;
};

} // namespace qv::newui
