#pragma once
// The purchase confirmations a buyer gives before a gift-card order is made: an alert with three check
// boxes, a cancel (left) and a confirm (right) button. The confirm button is never disabled: it hands
// the three values on, and the caller decides what unticked boxes mean.

#include "core/link_opener.h"
#include "ui/classic/kit/alerts.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

namespace qv {

class ThreeCheckboxAlertContent;

class ThreeCheckboxAlert : public kit::BaseAlertDialog {
    Q_OBJECT
public:
    // The buttons only run their actions; closing the alert is the actions' business, as with every
    // alert of the kit. `termsUrl` is the service's terms page, opened with `openUrl`.
    ThreeCheckboxAlert(QWidget* window, const QString& titleText, const QString& leftButtonText,
                       const QString& rightButtonText, std::function<void()> actionLeft,
                       std::function<void(bool, bool, bool)> onConfirm, const QUrl& termsUrl,
                       UrlOpener openUrl, bool barrierDismissible = true);

    bool checkbox1() const { return m_checkbox1; }
    bool checkbox2() const { return m_checkbox2; }
    bool checkbox3() const { return m_checkbox3; }
    ThreeCheckboxAlertContent* content() const { return m_content; }

    static constexpr const char* kLeftButtonName = "three_checkbox_alert_left_button";
    static constexpr const char* kRightButtonName = "three_checkbox_alert_right_button";

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void actionRight();

    bool m_checkbox1 = false;
    bool m_checkbox2 = false;
    bool m_checkbox3 = false;
    std::function<void(bool, bool, bool)> m_onConfirm;
    ThreeCheckboxAlertContent* m_content;
};

// The three answers as the order request carries them.
struct PurchaseConfirmations {
    bool confirmsNoVpn = false;
    bool confirmsVoidedRefund = false;
    bool confirmsTermsAgreed = false;
    bool allConfirmed() const { return confirmsNoVpn && confirmsVoidedRefund && confirmsTermsAgreed; }
    bool operator==(const PurchaseConfirmations&) const = default;
};

// Opens the alert over the context (tap outside closes it) and waits for it: the three values when the
// right button closed it, none when the left button or a tap outside did, or when the context is not
// shown.
QCoro::Task<std::optional<PurchaseConfirmations>>
askPurchaseConfirmations(QPointer<QWidget> context, QString titleText, QString leftButtonText,
                         QString rightButtonText, QUrl termsUrl, UrlOpener openUrl);

} // namespace qv
