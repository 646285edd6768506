#pragma once
// The gift-card account: the e-mail of the session and the sign-out, which returns to the dashboard at
// once while the service is told in the background.

#include "giftcards/qova_pay_account_view_model.h"
#include "ui/classic/giftcards/page_texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QLabel>
#include <QWidget>

#include <memory>

namespace qv {

namespace kit {
class PrimaryButton;
}

// A caption in the secondary text colour above a value in semi-bold title text; it takes no taps.
class QovaPayTile : public QWidget {
    Q_OBJECT
public:
    QovaPayTile(const QString& caption, const QString& value, QWidget* parent = nullptr);
    QString caption() const { return m_caption->text(); }
    QString value() const { return m_value->text(); }
    void setValue(const QString& value);
    void setCaption(const QString& caption);

private:
    QLabel* m_caption;
    QLabel* m_value;
};

class QovaPayAccountPage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kEmailTileName = "qova_pay_account_page_email_tile";
    static constexpr const char* kLogoutButtonName = "qova_pay_account_page_logout_button";

    explicit QovaPayAccountPage(std::shared_ptr<QovaPayAccountViewModel> viewModel, QWidget* parent = nullptr);

protected:
    QString title() const override;
    void retranslate() override;
    QWidget* body() override;

private:
    void onLogout();

    std::shared_ptr<QovaPayAccountViewModel> m_viewModel;
    reactive::Disposer m_emailAutorun;
    PageTexts m_texts;
};

} // namespace qv
