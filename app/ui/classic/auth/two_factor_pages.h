#pragma once
// The pages that turn two-factor authentication on (information, introduction, QR code), change which
// actions ask for a code, and turn it off. All of them work on the one Setup2FAViewModel of the
// application; the code page itself is TotpAuthCodePage.

#include "auth/setup_2fa_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/kit/page_sections.h"

#include <qvreactive/reactive.h>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;

namespace qv {

class Setup2FAInfoPage : public kit::InfoPage {
    Q_OBJECT
public:
    explicit Setup2FAInfoPage(std::shared_ptr<Setup2FAViewModel> viewModel, QWidget* parent = nullptr);

protected:
    QString title() const override;
    void retranslate() override;

private:
    std::shared_ptr<Setup2FAViewModel> m_viewModel;
};

// A page of the set-up over the application's one view model.
class TwoFactorPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit TwoFactorPage(std::shared_ptr<Setup2FAViewModel> viewModel, QWidget* parent = nullptr)
        : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {}

protected:
    std::shared_ptr<Setup2FAViewModel> m_viewModel;
};

class Setup2FAPage : public TwoFactorPage {
    Q_OBJECT
public:
    using TwoFactorPage::TwoFactorPage;

protected:
    QString title() const override { return QStringLiteral("Corvane 2FA"); }
    QWidget* body() override;
    void retranslate() override;
};

class Setup2FAQRPage : public TwoFactorPage {
    Q_OBJECT
public:
    using TwoFactorPage::TwoFactorPage;

protected:
    QString title() const override { return S::current().setup_2fa(); }
    QWidget* body() override;
    void retranslate() override;
};

class Modify2FAPage : public TwoFactorPage {
    Q_OBJECT
public:
    using TwoFactorPage::TwoFactorPage;

protected:
    QString title() const override { return S::current().modify_2fa(); }
    QWidget* body() override;
    void retranslate() override;

private:
    void confirmDisable();

    std::vector<reactive::Disposer> m_watchers;
};

// A card with a text and one button over a dimmed window, and a round close button under the card;
// both buttons run the action. A tap on the background does nothing.
class PopUpCancellableAlertDialog : public kit::ModalOverlay {
    Q_OBJECT
public:
    PopUpCancellableAlertDialog(QWidget* window, const QString& contentText, const QString& buttonText,
                                std::function<void()> action);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_card;
    QWidget* m_close;
};

} // namespace qv
