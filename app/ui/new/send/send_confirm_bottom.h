#pragma once
// The bottom of the send confirmation: what the send's execution state allows at that moment (progress
// texts, the error with Close, the swipe that commits, the prompt to go on on a hardware wallet).

#include "core/wallet_enums.h"
#include "forms/execution_state.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

class QVariantAnimation;

namespace qv::newui {

// A small activity indicator and the text, centred, in the secondary text colour.
class LoadingBottomWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingBottomWidget(const QString& text, QWidget* parent = nullptr);
};

// The error in a faint error box with its title, and Close under it.
class TransactionErrorActions : public QWidget {
    Q_OBJECT
public:
    TransactionErrorActions(const QString& error, std::function<void()> onClose, QWidget* parent = nullptr);
};

class SendConfirmBottomWidget : public QWidget {
    Q_OBJECT
public:
    // A new kind's part cross-fades with the old one (ease-out cubic in, ease-in cubic out) while the
    // bottom resizes to it, anchored at its bottom edge (ease-out cubic).
    static constexpr int kFadeMs = 150;

    // `onSwipe` commits the transaction; `onClose` closes the sheet when it can be closed.
    SendConfirmBottomWidget(reactive::Observable<ExecutionState>& state, std::function<void()> onSwipe,
                            std::function<void()> onClose, QWidget* parent = nullptr);
    ~SendConfirmBottomWidget() override;

    // A hardware wallet's payment: while the device is awaited the bottom asks to go on on it, with the note.
    // Without one, nothing shows then.
    void setDevicePrompt(HardwareWalletType type, std::optional<QString> notice);
    // What the swipe says and, in its button form, the button; "Swipe to send" and "Send" unless set. A
    // swipe shown now is replaced when the texts change.
    void setSwipeTexts(const QString& swipeText, const QString& buttonText);
    const QString& swipeText() const { return m_swipeText; }

    // The kind whose part is shown; none while nothing is.
    std::optional<ExecutionState::Kind> shownKind() const { return m_shownKind; }
    QWidget* shown() const { return m_shown; }
    // The part fading out, until it has gone.
    QWidget* leaving() const { return m_leaving; }
    bool isResizing() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void showState(const ExecutionState& state);
    void crossFade(int heightBefore);
    QWidget* makeSwiper();

    std::function<void()> m_onSwipe;
    std::function<void()> m_onClose;
    reactive::Observable<ExecutionState>* m_state;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_shown = nullptr;
    QPointer<QWidget> m_leaving;
    QVariantAnimation* m_resize = nullptr;
    std::optional<ExecutionState::Kind> m_shownKind;
    QString m_shownText;
    QString m_swipeText;
    QString m_buttonText;
    // Set by the caller: kept on a language change; the defaults follow it.
    bool m_ownSwipeTexts = false;
    std::optional<std::pair<HardwareWalletType, std::optional<QString>>> m_devicePrompt;
    std::vector<reactive::Disposer> m_disposers;
};

} // namespace qv::newui
