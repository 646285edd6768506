#include "ui/classic/giftcards/three_checkbox_alert.h"

#include "ui/classic/giftcards/three_checkbox_alert_content.h"
#include "ui/classic/kit/ui_utils.h"

#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// The width the card's column gives its content in a window this wide (16 of space on each side, the
// card's content at most 400, 24 of inner space).
int contentWidthFor(int windowWidth) {
    return std::max(1, std::min(windowWidth - 32, 400 + 48) - 48);
}

} // namespace

ThreeCheckboxAlert::ThreeCheckboxAlert(QWidget* window, const QString& titleText,
                                       const QString& leftButtonText, const QString& rightButtonText,
                                       std::function<void()> actionLeft,
                                       std::function<void(bool, bool, bool)> onConfirm, const QUrl& termsUrl,
                                       UrlOpener openUrl, bool barrierDismissible)
    : BaseAlertDialog(window, titleText, barrierDismissible), m_onConfirm(std::move(onConfirm)) {
    setObjectName(QStringLiteral("three_checkbox_alert"));
    m_content = new ThreeCheckboxAlertContent(
        m_checkbox1, m_checkbox2, m_checkbox3, [this] { m_checkbox1 = !m_checkbox1; },
        [this] { m_checkbox2 = !m_checkbox2; }, [this] { m_checkbox3 = !m_checkbox3; }, termsUrl,
        std::move(openUrl));
    m_content->setLayoutWidth(contentWidthFor(width()));
    build({}, true, m_content, {},
          Button{leftButtonText, std::move(actionLeft), QString::fromLatin1(kLeftButtonName),
                 kit::AlertButtonStyle::secondary()},
          Button{rightButtonText, [this] { actionRight(); }, QString::fromLatin1(kRightButtonName),
                 kit::AlertButtonStyle::primary()});
    // The boxes and the link are the stops of Tab; the area around them is none.
    if (auto* scroll = card()->findChild<QScrollArea*>())
        scroll->setFocusPolicy(Qt::NoFocus);
}

void ThreeCheckboxAlert::actionRight() {
    if (m_onConfirm)
        m_onConfirm(m_checkbox1, m_checkbox2, m_checkbox3);
}

void ThreeCheckboxAlert::resizeEvent(QResizeEvent* event) {
    m_content->setLayoutWidth(contentWidthFor(event->size().width()));
    BaseAlertDialog::resizeEvent(event);
    // A scroll bar that came while the card was still too low stays, narrowing the captions into one
    // more line; asked again at the card's height, the area drops it when the content fits.
    if (auto* scroll = card()->findChild<QScrollArea*>()) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void ThreeCheckboxAlert::showEvent(QShowEvent* event) {
    BaseAlertDialog::showEvent(event);
    // The card was measured before the style sheet reached the captions; measure it again as shown.
    QResizeEvent again(size(), size());
    resizeEvent(&again);
}

QCoro::Task<std::optional<PurchaseConfirmations>>
askPurchaseConfirmations(QPointer<QWidget> context, QString titleText, QString leftButtonText,
                         QString rightButtonText, QUrl termsUrl, UrlOpener openUrl) {
    if (!context)
        co_return std::nullopt;
    const auto answer = std::make_shared<std::optional<PurchaseConfirmations>>();
    const auto alertRef = std::make_shared<QPointer<QDialog>>();
    QPointer<QDialog> dialog = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto* alert = new ThreeCheckboxAlert(
                window, titleText, leftButtonText, rightButtonText,
                [alertRef] {
                    if (*alertRef)
                        (*alertRef)->reject();
                },
                [alertRef, answer](bool noVpn, bool voidedRefund, bool termsAgreed) {
                    *answer = PurchaseConfirmations{noVpn, voidedRefund, termsAgreed};
                    if (*alertRef)
                        (*alertRef)->accept();
                },
                termsUrl, openUrl);
            *alertRef = alert;
            return alert;
        },
        context);
    if (!co_await kit::dialogAccepted(dialog))
        co_return std::nullopt;
    co_return *answer;
}

} // namespace qv
