#pragma once
// The device prompt of a pairing: the device's picture above either the title and text asking the user
// to go on on the device, or the six-digit pairing-code input. Switching between the two shrinks or grows
// the picture (100 to 40) and cross-fades the texts, both over 300 ms.

#include <QWidget>

class QVariantAnimation;

namespace qv::newui {

class DigitInput;
class DigitInputController;

class PinEntryWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLargePicture = 100;
    static constexpr int kSmallPicture = 40;
    static constexpr int kAnimationMs = 300;

    // The controller must outlive the widget.
    PinEntryWidget(DigitInputController& controller, const QString& devicePicture, bool showCodeInput,
                   const QString& title, const QString& description, QWidget* parent = nullptr);

    bool showsCodeInput() const { return m_showCodeInput; }
    // Animates to the other content; the same flag changes nothing.
    void setShowCodeInput(bool show);

    QWidget* picture() const { return m_pictureBox; }
    QWidget* codeContent() const { return m_code; }
    QWidget* promptContent() const { return m_prompt; }
    DigitInput* codeInput() const { return m_input; }
    bool isAnimating() const;

private:
    void applyPictureSize(int side);
    void crossFade(QWidget* incoming, QWidget* outgoing);

    bool m_showCodeInput;
    QWidget* m_pictureBox;
    QWidget* m_picture;
    QWidget* m_code;
    QWidget* m_prompt;
    DigitInput* m_input;
    QVariantAnimation* m_resize;
    QVariantAnimation* m_fade;
};

} // namespace qv::newui
