#pragma once
// The two first-run pages: the welcome page that leads to the PIN set-up (and to the terms of use), and
// the wallet set-up page that offers to create or restore a wallet, with its back and help keys. Both are
// drawn in the onboarding frame (their own app bar with the product mark), in the product's theme scope, so
// that a turn of the theme's brightness builds them again.

#include "ui/classic/kit/base_page.h"

namespace qv {

// "/welcome". Its route refuses every back request.
class CreatePinWelcomePage : public kit::BasePage {
    Q_OBJECT
public:
    static QString setPinButtonKey() {
        return QStringLiteral("create_pin_welcome_page_create_a_pin_button_key");
    }
    static QString termsButtonKey() { return QStringLiteral("corvane_terms_button"); }

    explicit CreatePinWelcomePage(QWidget* parent = nullptr);

protected:
    bool hidesAppBar() const override { return true; }
    QWidget* body() override;

private:
    QWidget* screen();
};

// "/welcome_page".
class WelcomePage : public kit::BasePage {
    Q_OBJECT
public:
    static QString createButtonKey() { return QStringLiteral("welcome_page_create_new_wallet_button_key"); }
    static QString restoreButtonKey() { return QStringLiteral("welcome_page_restore_wallet_button_key"); }
    static QString backButtonKey() { return QStringLiteral("corvane_onboarding_back"); }
    static QString helpButtonKey() { return QStringLiteral("corvane_onboarding_help"); }

    explicit WelcomePage(QWidget* parent = nullptr);

protected:
    bool hidesAppBar() const override { return true; }
    QWidget* body() override;

private:
    QWidget* screen();
};

} // namespace qv
