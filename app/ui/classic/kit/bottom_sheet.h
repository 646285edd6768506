#pragma once
// The shared frame of the classic bottom sheets (handle, title, content, footer) and the small
// information, steps, loading and tooltip sheets. A sheet never opens or closes itself: callers present
// it with showBottomSheet and close it with closeBottomSheet; footer buttons only run the actions given.

#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace qv::kit {

class StandardSlideButton;

enum class FooterType { none, slideActionButton, singleActionButton, doubleActionButton };
QString footerTypeToString(FooterType type);

struct BottomSheetOptions {
    QString titleText;
    QString titleIconPath;
    FooterType footerType = FooterType::none;
    QString slideActionButtonText;
    std::function<void()> onSlideActionComplete;
    bool isSlideActionEnabled = true;
    QString singleActionButtonText;
    QString accessibleNavigationModeSlideActionButtonText;
    std::function<void()> onSingleActionButtonPressed;
    QString singleActionButtonKey;
    QString doubleActionLeftButtonText;
    QString doubleActionRightButtonText;
    std::function<void()> onLeftActionButtonPressed;
    std::function<void()> onRightActionButtonPressed;
    QString leftActionButtonKey;
    QString rightActionButtonKey;
    int maxHeight = 900;
};

class BaseBottomSheet : public QFrame {
    Q_OBJECT
public:
    const BottomSheetOptions& options() const { return m_options; }
    // The footer's widget, null for FooterType::none.
    QWidget* footer() const { return m_footer; }
    QWidget* content() const { return m_content; }

protected:
    explicit BaseBottomSheet(BottomSheetOptions options, QWidget* parent = nullptr);
    // Each sheet hands its content over once, from its constructor; the footer follows it.
    void setContent(QWidget* content);

private:
    QWidget* buildFooter();

    BottomSheetOptions m_options;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QWidget* m_footer = nullptr;
};

// Presents a sheet as a modal panel that slides up from the bottom of the context's window. The overlay
// owns the sheet; a press outside it closes it when dismissible. Returns null when the context is gone.
ModalOverlay* showBottomSheet(BaseBottomSheet* sheet, QWidget* context, bool isDismissible = true);
// Closes the overlay that presents the sheet.
void closeBottomSheet(BaseBottomSheet* sheet);

class InfoBottomSheet : public BaseBottomSheet {
    Q_OBJECT
public:
    struct Options {
        QString content;
        std::optional<ColorRole> contentImageColor;
        int height = 200;
        bool showDisclaimerText = false;
        // Runs for a tap on the disclaimer link; the caller pushes the disclaimer route.
        std::function<void()> onDisclaimerTapped;
    };
    InfoBottomSheet(const QString& contentImage, BottomSheetOptions frame, Options options,
                    QWidget* parent = nullptr);
};

struct InfoStep {
    QString text;
    QString iconPath;
};

class InfoStepsBottomSheet : public BaseBottomSheet {
    Q_OBJECT
public:
    // onClose runs for the close button; the caller closes the sheet.
    InfoStepsBottomSheet(const QString& titleText, const QList<InfoStep>& steps,
                         std::function<void()> onClose, QWidget* parent = nullptr);
};

class LoadingBottomSheet : public BaseBottomSheet {
    Q_OBJECT
public:
    explicit LoadingBottomSheet(const QString& titleText, QWidget* parent = nullptr);
};

class TooltipSheet : public BaseBottomSheet {
    Q_OBJECT
public:
    TooltipSheet(const QString& tooltipText, BottomSheetOptions frame, QWidget* parent = nullptr);
};

} // namespace qv::kit
