#pragma once
// The onboarding screen that offers biometric unlock right after the PIN was set, in the onboarding
// frame (no back or help key), in the product's theme scope. It only shows what its page gives it and
// reports the two presses.

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qv {

namespace kit {
class BusySpinner;
}

class CorvaneBiometricEmblem;
class CorvaneColors;

class CorvaneBiometricSetupScreen : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString title;
        QString enableLabel;
        std::function<void()> onEnable;
        std::function<void()> onSkip;
        bool isFace = false;
        bool isGeneric = false;
        bool checking = false;
        bool enabling = false;
        std::optional<QString> errorText;
    };

    static QString enableButtonKey() { return QStringLiteral("corvane_enable_biometrics"); }
    static QString skipButtonKey() { return QStringLiteral("corvane_skip_biometrics"); }
    static QString titleName() { return QStringLiteral("corvane_biometric_title"); }
    static QString errorName() { return QStringLiteral("corvane_biometric_error"); }
    static QString checkingName() { return QStringLiteral("corvane_biometric_checking"); }

    // The emblem's side for a body this high.
    static int emblemSize(int availableHeight);

    explicit CorvaneBiometricSetupScreen(Params params, QWidget* parent = nullptr);
    void setParams(Params params);

    // "face", "verifiedUser" or "fingerprint".
    QString iconName() const;

private:
    // The frame and its pieces in a brightness's colours; built again when the brightness turns.
    QWidget* build(const CorvaneColors& colors);
    void refresh();

    Params m_params;
    CorvaneBiometricEmblem* m_emblem;
    QLabel* m_title;
    QLabel* m_error;
    QWidget* m_errorGap;
    QWidget* m_checking;
    QWidget* m_buttons;
    QPushButton* m_enable;
    QPushButton* m_skip;
    kit::BusySpinner* m_enableSpinner;
};

} // namespace qv
