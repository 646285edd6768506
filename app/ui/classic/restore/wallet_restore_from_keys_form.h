#pragma once
// The keys tab of the restore page: the new wallet's name and the key fields the wallet type needs,
// prefilled from a scanned record. It reports entered keys to the page, which decides about the
// restore button and reads the fields when it restores.

#include "core/wallet_type.h"
#include "lifecycle/restored_wallet.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace qv {

namespace kit {
class BaseTextFormField;
}
class BlockchainHeightWidget;

struct WalletRestoreFromKeysFormOptions {
    WalletType type = WalletType::none;
    bool hasRestoreFromPrivateKey = false;
    bool onlyViewKeyRestore = false;
    bool hasBlockchainHeightSelector = false;
    std::optional<RestoredWallet> restoredWallet = std::nullopt;
    std::function<void(bool)> onPrivateKeyEntered = {};
    std::function<void(const QString&)> onPrivateKeyChanged = {};
    std::function<void(bool)> onViewKeyEntered = {};
};

class WalletRestoreFromKeysForm : public QWidget {
    Q_OBJECT
public:
    explicit WalletRestoreFromKeysForm(WalletRestoreFromKeysFormOptions options, QWidget* parent = nullptr);

    kit::BaseTextFormField* nameField() const { return m_name; }
    // Each is none where the type shows no such field.
    kit::BaseTextFormField* addressField() const { return m_address; }
    kit::BaseTextFormField* viewKeyField() const { return m_viewKey; }
    kit::BaseTextFormField* spendKeyField() const { return m_spendKey; }
    kit::BaseTextFormField* scanSecretField() const { return m_scanSecret; }
    kit::BaseTextFormField* spendPubkeyField() const { return m_spendPubkey; }
    kit::BaseTextFormField* privateKeyField() const { return m_privateKey; }
    BlockchainHeightWidget* heightWidget() const { return m_height; }

    // The clipboard's text, as it is, into the private key field; an empty clipboard changes nothing.
    void pastePrivateKey();
    bool validate();
    void resetFields();

protected:
    void changeEvent(QEvent* event) override;

private:
    kit::BaseTextFormField* keyField(const QString& key, const QString& hint, bool multiLine,
                                     const std::optional<QString>& initial);
    void addHeight(QWidget* parent);

    WalletRestoreFromKeysFormOptions m_options;
    kit::BaseTextFormField* m_name = nullptr;
    kit::BaseTextFormField* m_address = nullptr;
    kit::BaseTextFormField* m_viewKey = nullptr;
    kit::BaseTextFormField* m_spendKey = nullptr;
    kit::BaseTextFormField* m_scanSecret = nullptr;
    kit::BaseTextFormField* m_spendPubkey = nullptr;
    kit::BaseTextFormField* m_privateKey = nullptr;
    BlockchainHeightWidget* m_height = nullptr;
};

} // namespace qv
