#pragma once
// The gift-card shop's modal: a rounded box over the dimmed window with an optional title, a scrolling
// body, one button that closes it and, when asked for, a round close button below. The buy-card page
// shows a card's terms and its how-to-use notes in it.

#include "core/link_opener.h"
#include "ui/classic/kit/alerts.h"

#include <QString>

class QFrame;
class QLabel;
class QScrollArea;

namespace qv {

namespace kit {
class PrimaryButton;
}

class QovaPayAlertModal : public kit::AlertBackground {
    Q_OBJECT
public:
    // The modal takes the content. The button closes the modal as accepted; a tap on the background
    // (when dismissOnTapOutside) and the close button close it as rejected.
    QovaPayAlertModal(QWidget* window, const QString& title, QWidget* content, const QString& actionTitle,
                      bool showCloseButton = false, bool dismissOnTapOutside = true);

    QFrame* box() const { return m_box; }

    static constexpr const char* kBoxName = "qova_pay_alert_modal_box";
    static constexpr const char* kTitleName = "qova_pay_alert_modal_title";
    static constexpr const char* kContentName = "qova_pay_alert_modal_content";
    static constexpr const char* kActionButtonName = "qova_pay_alert_modal_action_button";

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* m_box;
};

// A shop text (terms, usage notes) with its web addresses as links that open with `openUrl`; body
// text, links in the primary colour and italic.
QLabel* qovaPayLinksText(const QString& text, UrlOpener openUrl, QWidget* parent = nullptr);

// The modal of a card's terms: "Terms and Conditions" over the text, "Agree" closes it, as does a tap
// outside.
QovaPayAlertModal* termsAndConditionModal(QWidget* window, const QString& termsText, UrlOpener openUrl);
// The modal of a card's usage notes: "How to use this card" over the card's name and the notes, "Got it"
// closes it, as does a tap outside.
QovaPayAlertModal* howToUseCardModal(QWidget* window, const QString& cardName, const QString& howToUseText,
                                     UrlOpener openUrl);

// The same opened as pop-ups over the context; null when the context is not shown.
QDialog* showTermsAndCondition(QWidget* context, const QString& termsText, UrlOpener openUrl);
QDialog* showHowToUseCard(QWidget* context, const QString& cardName, const QString& howToUseText,
                          UrlOpener openUrl);

} // namespace qv
