#pragma once
// The classic alert dialogs: a centred card over the window with a title, content and a row of pill
// buttons. They do not close themselves on a button press: the action decides.

#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QFrame>
#include <QPushButton>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace qv::kit {

struct AlertButtonStyle {
    ColorRole background;
    ColorRole text;
    int weight;

    static AlertButtonStyle primary() { return {ColorRole::primary, ColorRole::onPrimary, 400}; }
    static AlertButtonStyle secondary() { return {ColorRole::surfaceContainer, ColorRole::primary, 400}; }
    static AlertButtonStyle error() { return {ColorRole::errorContainer, ColorRole::error, 500}; }
};

class AlertCard : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

class AlertActionButton : public QPushButton {
    Q_OBJECT
public:
    AlertActionButton(const QString& text, const AlertButtonStyle& style, std::function<void()> action,
                      QWidget* parent = nullptr);
};

// What an alert shows; an alert made from a provider of them asks it again on every language change, so an
// alert open while the language changes shows the new language. Empty header: none.
struct AlertTexts {
    QString title;
    QString content{};
    QString leftButton{};
    QString rightButton{};
    QString headerTitle{};
};
using AlertTextsProvider = std::function<AlertTexts()>;

class BaseAlertDialog : public ModalOverlay {
    Q_OBJECT
public:
    QString titleText() const { return m_titleText; }
    AlertCard* card() const { return m_card; }

protected:
    struct Button {
        QString text;
        std::function<void()> action;
        QString key;
        AlertButtonStyle style;
    };
    BaseAlertDialog(QWidget* window, const QString& titleText, bool barrierDismissible);
    // Builds the card: header title (when not empty), title, divider, content and action row.
    void build(const QString& headerTitle, bool divider, QWidget* content, const QString& contentText,
               const std::optional<Button>& left, const Button& right);
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void setTextsProvider(AlertTextsProvider texts) { m_texts = std::move(texts); }

private:
    void placeCard();
    void applyTexts(const AlertTexts& texts);

protected:
    // A round picture overlapping the card's top edge by half its size (one-action alert only).
    void setHeaderImage(const QString& path);

private:
    QString m_titleText;
    QWidget* m_headerImage = nullptr;
    AlertCard* m_card;
    AlertActionButton* m_leftButton = nullptr;
    AlertActionButton* m_rightButton = nullptr;
    AlertTextsProvider m_texts;
};

struct TwoActionsOptions {
    bool alertBarrierDismissible = true;
    QWidget* alertContentTextWidget = nullptr;
    QString alertLeftActionButtonKey;
    QString alertRightActionButtonKey;
    bool isDividerExist = false;
    std::optional<AlertButtonStyle> leftAlertButtonStyle;
    std::optional<AlertButtonStyle> rightAlertButtonStyle;
};

class AlertWithTwoActions : public BaseAlertDialog {
    Q_OBJECT
public:
    AlertWithTwoActions(QWidget* window, const QString& alertTitle, const QString& alertContent,
                        const QString& leftButtonText, const QString& rightButtonText,
                        std::function<void()> actionLeftButton, std::function<void()> actionRightButton,
                        const TwoActionsOptions& options = {});
    // Title, content and both buttons from `texts`, now and on every language change.
    AlertWithTwoActions(QWidget* window, AlertTextsProvider texts, std::function<void()> actionLeftButton,
                        std::function<void()> actionRightButton, const TwoActionsOptions& options = {});
};

class AlertWithOneAction : public BaseAlertDialog {
    Q_OBJECT
public:
    AlertWithOneAction(QWidget* window, const QString& alertTitle, const QString& alertContent,
                       const QString& buttonText, std::function<void()> buttonAction,
                       bool alertBarrierDismissible, const QString& headerTitleText = {},
                       const QString& buttonKey = {}, const QString& headerImagePath = {});
    // Title, content, header and the button (`rightButton`) from `texts`, now and on every language change.
    AlertWithOneAction(QWidget* window, AlertTextsProvider texts, std::function<void()> buttonAction,
                       bool alertBarrierDismissible, const QString& buttonKey = {},
                       const QString& headerImagePath = {});
};

// A round 42 by 42 close button; without an action it closes the dialog it sits in. Positioned, it
// sits at the bottom of its parent at the given distance.
class AlertCloseButton : public QPushButton {
    Q_OBJECT
public:
    explicit AlertCloseButton(std::function<void()> onTap = {}, QWidget* parent = nullptr);
    void placeAtBottom(int bottom = 60);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// A blurred-looking backdrop (the surface at alpha 200) with the dialog's own content centred on it,
// at most 400 wide; a press on the backdrop closes the dialog when asked to.
class AlertBackground : public ModalOverlay {
    Q_OBJECT
public:
    AlertBackground(QWidget* window, QWidget* child, bool closeOnBackdropTap);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child;
};

// Makes the alert's button of that key run the action (none: nothing more) and then close the alert.
void closeOnPress(QDialog* alert, const QString& buttonKey, std::function<void()> action = {});

} // namespace qv::kit
