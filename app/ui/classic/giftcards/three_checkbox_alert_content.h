#pragma once
// The body of the purchase confirmations: three check boxes, the link to the service's terms and, until
// all three are ticked, the line asking for them.

#include "core/link_opener.h"

#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace qv {

namespace kit {
class StandardCheckbox;
}

class ThreeCheckboxAlertContent : public QWidget {
    Q_OBJECT
public:
    // Each toggle flips the alert's own value of that box; the content keeps a copy for what it shows.
    ThreeCheckboxAlertContent(bool checkbox1, bool checkbox2, bool checkbox3,
                              std::function<void()> toggleCheckbox1, std::function<void()> toggleCheckbox2,
                              std::function<void()> toggleCheckbox3, const QUrl& termsUrl, UrlOpener openUrl,
                              QWidget* parent = nullptr);

    bool checkbox1() const { return m_values[0]; }
    bool checkbox2() const { return m_values[1]; }
    bool checkbox3() const { return m_values[2]; }
    bool showConfirmWarning() const { return m_showConfirmWarning; }

    // The width the alert lays the content out at; the size hint is the height the wrapped captions
    // need there, so that the alert's card is made tall enough for them.
    void setLayoutWidth(int width);
    QSize sizeHint() const override;
    // Its height follows its width: no fixed minimum of its own.
    QSize minimumSizeHint() const override { return {0, 0}; }

    static constexpr const char* kCheckboxNames[3] = {
        "three_checkbox_alert_checkbox1", "three_checkbox_alert_checkbox2", "three_checkbox_alert_checkbox3"};
    static constexpr const char* kTermsLinkName = "three_checkbox_alert_terms_link";
    static constexpr const char* kWarningName = "three_checkbox_alert_warning";

private:
    void onChanged(int index, bool value);

    std::array<bool, 3> m_values;
    std::array<std::function<void()>, 3> m_toggles;
    std::array<kit::StandardCheckbox*, 3> m_boxes{};
    bool m_showConfirmWarning = true;
    QUrl m_termsUrl;
    UrlOpener m_openUrl;
    QLabel* m_warning = nullptr;
    int m_layoutWidth = 400;
};

} // namespace qv
