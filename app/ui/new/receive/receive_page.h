#pragma once
// "/new_receive_page": the current wallet's receive address as a QR code and as text, with the amount,
// label and address type of the request, a fresh address, copy and share, and the way to the address
// list. The request itself lives in the address-list view model; the page renders it and forwards the
// user's actions. Tapping the code toggles a full-screen view of it: the code grows and moves down while
// the brand line slides in.

#include "send/receive/receive_option_view_model.h"
#include "send/receive/wallet_address_edit_or_create_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace qv {
class SettingsStore;
}

namespace qv::kit {
class QrImage;
}

namespace qv::newui {

class AssetIcon;
class TokenIconRow;
class ModalTopBar;
class ModernButton;

using AddressEditorFactory =
    std::function<std::shared_ptr<WalletAddressEditOrCreateViewModel>(std::optional<WalletAddressListItem>)>;

struct ReceivePageInputs {
    std::shared_ptr<WalletAddressListViewModel> addresses;
    std::shared_ptr<ReceiveOptionViewModel> options;
    // For the information box: whether addresses rotate automatically.
    std::shared_ptr<SettingsStore> settings;
    // The label sheet's editor for an address row (none: a new labelled address).
    AddressEditorFactory editorFactory;
    bool isLightning = false;
    // The coin or token asked for; none keeps the view model's.
    CryptoCurrency::Ptr currency;
};

class NewReceivePage : public QWidget {
    Q_OBJECT
public:
    // Full screen: the code's card grows this much about its bottom centre and moves this far down, in
    // this time, as the brand line slides this far down into place.
    static constexpr double kFullScreenScale = 1.7;
    static constexpr int kFullScreenDrop = 190;
    static constexpr int kFullScreenMs = 500;
    static constexpr int kBrandSlide = 24;
    static constexpr int kCodeMargin = 10;

    NewReceivePage(ReceivePageInputs inputs, QWidget* parent = nullptr);
    ~NewReceivePage() override;

    WalletAddressListViewModel& viewModel() const { return *m_in.addresses; }
    ReceiveOptionViewModel& optionViewModel() const { return *m_in.options; }
    bool isFullScreen() const { return m_fullScreen; }
    void toggleFullScreen();
    // The text Copy puts on the clipboard; with payjoin it opens the copy sheet instead.
    void copy();
    // The request's text: the whole URI with an amount, else the bare address.
    QString copyText() const;
    const std::optional<WalletAddressListItem>& addressItemWithLabel() const { return m_itemWithLabel; }
    kit::QrImage* qrCode() const { return m_qr; }
    // The white card that holds the code, and the column's place for it.
    QWidget* codeCard() const { return m_qrHolder; }
    QWidget* codeSlot() const { return m_qrSlot; }
    // Whether the information box is shown now, and its text.
    bool showsInfoBox() const;
    QString infoBoxText() const;

    void openAddressTypeSelector();
    void openAmountSheet();
    void openLabelSheet();
    void openAddresses();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void afterFirstFrame();
    void onOptionChanged(const ReceivePageOption& option);
    void reloadAddressWithLabel();
    void rebuild();
    void rebuildActionButton();
    void showInfoBox(bool shown);
    void placeCode();
    // Ends a flight of the code at once: the card shows at its place.
    void landCode();
    QRect codeRectInPage() const;
    void slideBrandIn();
    QString optionName(bool fullScreen) const;
    void closePage();

    ReceivePageInputs m_in;
    bool m_fullScreen = false;
    bool m_firstFrameDone = false;
    bool m_copied = false;
    bool m_infoBoxShown = true;
    QString m_actionKey = QStringLiteral("unset");
    std::optional<WalletAddressListItem> m_itemWithLabel;

    ModalTopBar* m_topBar = nullptr;
    QLabel* m_amountChip = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_brand = nullptr;
    QWidget* m_qrSlot = nullptr;
    QWidget* m_qrHolder = nullptr;
    QWidget* m_flight = nullptr;
    int m_codeBase = 0;
    kit::QrImage* m_qr = nullptr;
    QLabel* m_payjoinTab = nullptr;
    QWidget* m_tokenLine = nullptr;
    QLabel* m_tokenTitle = nullptr;
    QLabel* m_tokenChain = nullptr;
    AssetIcon* m_tokenChainIcon = nullptr;
    AssetIcon* m_typeIcon = nullptr;
    QWidget* m_typeLine = nullptr;
    QLabel* m_typeName = nullptr;
    QWidget* m_typeArrow = nullptr;
    QVBoxLayout* m_addressSlot = nullptr;
    QLabel* m_address = nullptr;
    QWidget* m_labelPill = nullptr;
    QLabel* m_labelText = nullptr;
    QWidget* m_buttons = nullptr;
    ModernButton* m_copyButton = nullptr;
    ModernButton* m_labelButton = nullptr;
    ModernButton* m_addressesButton = nullptr;
    QLabel* m_copyCaption = nullptr;
    QWidget* m_labelButtonBox = nullptr;
    QWidget* m_addressesButtonBox = nullptr;
    QLabel* m_bigAmount = nullptr;
    QWidget* m_infoBox = nullptr;
    QLabel* m_infoText = nullptr;
    TokenIconRow* m_infoTokens = nullptr;

    std::vector<reactive::Disposer> m_disposers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Whether the page's given currency differs from the one the view model asks for: tokens by contract or
// mint, a token against a coin by title, coins by identity.
bool receiveCurrencyDiffers(const CryptoCurrency::Ptr& given, const ReceiveCurrency& selected);

} // namespace qv::newui
