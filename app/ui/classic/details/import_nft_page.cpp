#include "ui/classic/details/import_nft_page.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* fieldLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleSmall));
    label->setProperty("textWeight", 600);
    return label;
}

kit::AddressTextField* pasteOnlyField(const QString& key, const QString& placeholder, QWidget* parent) {
    kit::AddressTextFieldOptions options;
    options.addressKey = key;
    options.placeholder = placeholder;
    auto* field = new kit::AddressTextField({kit::AddressTextFieldOption::paste}, std::move(options), parent);
    field->setObjectName(key);
    return field;
}

} // namespace

ImportNFTPage::ImportNFTPage(std::shared_ptr<NFTViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("import_nft_page"));
}

QString ImportNFTPage::title() const {
    return S::current().import();
}

void ImportNFTPage::retranslate() {
    kit::BasePage::retranslate();
    if (auto* label = findChild<QLabel*>(QStringLiteral("import_nft_address_label")))
        label->setText(S::current().address());
    if (m_tokenAddress && m_viewModel->isSolanaWallet())
        m_tokenAddress->field()->setHintText(S::current().mint_address());
    if (auto* label = findChild<QLabel*>(QStringLiteral("tokenID")))
        label->setText(S::current().tokenID());
    if (m_tokenId)
        m_tokenId->field()->setHintText(S::current().enterTokenID());
    if (m_button)
        m_button->setLabel(S::current().import());
}

QWidget* ImportNFTPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(0);
    const bool solana = m_viewModel->isSolanaWallet();

    column->addWidget(
        fieldLabel(S::current().address(), QStringLiteral("import_nft_address_label"), body));
    column->addSpacing(8);
    m_tokenAddress = pasteOnlyField(QString::fromLatin1(kAddressFieldName),
                                    solana ? S::current().mint_address() : QStringLiteral("0x..."), body);
    column->addWidget(m_tokenAddress);
    if (!solana) {
        column->addSpacing(48);
        column->addWidget(fieldLabel(S::current().tokenID(), QStringLiteral("tokenID"), body));
        column->addSpacing(8);
        m_tokenId = pasteOnlyField(QString::fromLatin1(kTokenIdFieldName),
                                   S::current().enterTokenID(), body);
        column->addWidget(m_tokenId);
    }
    column->addStretch(1);

    m_button = new kit::LoadingPrimaryButton(S::current().import(), kit::ColorRole::primary,
                                             kit::ColorRole::onPrimary, body);
    m_button->setObjectName(QString::fromLatin1(kImportButtonName));
    m_button->setAction([this] {
        ExceptionHandler::runGuarded(
            importNFT(this, m_viewModel, m_tokenAddress->text(), m_tokenId ? m_tokenId->text() : QString()));
    });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_button, 400));
    column->addSpacing(16);
    setDefaultButton(m_button);

    m_autorun = reactive::autorun([this] { m_button->setLoading(m_viewModel->isImportNFTLoading.get()); });
    return body;
}

QCoro::Task<> ImportNFTPage::importNFT(QPointer<ImportNFTPage> page, std::shared_ptr<NFTViewModel> viewModel,
                                       QString address, QString tokenId) {
    // Both texts as typed: the view model decides what is wrong with them.
    QCoro::Task<void> attempt = viewModel->importNFT(std::move(address), std::move(tokenId));
    co_await std::move(attempt);
    if (!page)
        co_return;
    if (Navigator* navigator = navigatorOf(page); navigator && navigator->canPop())
        popPageOf(page.data());
}

} // namespace qv
