#pragma once
// "/lightning_username_page": the Bitcoin wallet's Lightning address name, shown with the service's
// domain, and the editor that checks a typed or random name as it changes and registers it. In the
// set-up step after a new wallet's phrase it opens in the editor and can be skipped.

#include "send/lightning_username/lightning_username_bloc.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace qv {
class ThemeStore;
}

namespace qv::newui {

class ModalTopBar;
class NewPrimaryButton;

class LightningUsernamePage : public QWidget {
    Q_OBJECT
public:
    static QString skipButtonKey() { return QStringLiteral("lightning_username_page_skip_button_key"); }
    static QString mainButtonKey() { return QStringLiteral("lightning_username_page_main_button_key"); }
    static QString fieldKey() { return QStringLiteral("lightning_username_page_field_key"); }
    static QString randomizeKey() { return QStringLiteral("lightning_username_page_randomize_key"); }
    static QString statusKey() { return QStringLiteral("lightning_username_page_status_key"); }

    // `isSetup`: the step after a new wallet's phrase. The page owns the bloc from now on.
    LightningUsernamePage(bool isSetup, std::shared_ptr<ThemeStore> themeStore,
                          std::shared_ptr<LightningUsernameBloc> bloc, QWidget* parent = nullptr);
    ~LightningUsernamePage() override;

    bool isEditMode() const { return m_editMode; }
    LightningUsernameBloc& bloc() const { return *m_bloc; }
    QLineEdit* field() const { return m_field; }

    // A fresh random name into the field, checked like a typed one.
    void randomizeUsername();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setEditMode(bool on);
    void onState(const LightningUsernameState& state);
    void leave();
    bool isLightMode();

    bool m_isSetup;
    bool m_editMode;
    std::optional<bool> m_isLightMode;
    std::shared_ptr<ThemeStore> m_themeStore;
    std::shared_ptr<LightningUsernameBloc> m_bloc;
    int m_subscription = 0;
    QStackedLayout* m_views = nullptr;
    QLabel* m_infoName = nullptr;
    QLineEdit* m_field = nullptr;
    ModalTopBar* m_topBar = nullptr;
    QLabel* m_status = nullptr;
    NewPrimaryButton* m_main = nullptr;
};

} // namespace qv::newui
