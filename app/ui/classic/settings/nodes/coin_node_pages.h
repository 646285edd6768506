#pragma once
// Coin settings outside the node table: the Litecoin peer of the MWEB daemon, and the Nano
// representative page.

#include "core/wallet_base.h"
#include "settings/mweb_settings_view_model.h"
#include "settings/settings_store.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;

namespace qv {

namespace kit {
class LoadingPrimaryButton;
class NewListSections;
} // namespace kit

// A host (an IPv4 address or a name of letters, digits, "." and "-") and a port of 1 to 65535; the
// error text for anything else, none when it is one.
std::optional<QString> mwebNodeAddressError(const QString& text);

class MwebNodePage : public QWidget {
    Q_OBJECT
public:
    explicit MwebNodePage(std::shared_ptr<MwebSettingsViewModel> viewModel, QWidget* parent = nullptr);

    QLineEdit* controller() const { return m_controller; }
    kit::LoadingPrimaryButton* saveButton() const { return m_save; }
    kit::NewListSections* sections() const { return m_sections; }
    // Saves the address and closes when it is a host and port; else the row shows its error.
    void save();

private:
    std::shared_ptr<MwebSettingsViewModel> m_viewModel;
    QString m_rowKey;
    QLineEdit* m_controller = nullptr;
    kit::NewListSections* m_sections = nullptr;
    kit::LoadingPrimaryButton* m_save = nullptr;
};

// Nano wallets cannot be made here, so the page has its title and nothing to change yet.
class NanoChangeRepPage : public QWidget {
    Q_OBJECT
public:
    NanoChangeRepPage(SettingsStore& settings, std::shared_ptr<WalletBase> wallet, QWidget* parent = nullptr);

private:
    SettingsStore& m_settings;
    std::shared_ptr<WalletBase> m_wallet;
};

} // namespace qv
