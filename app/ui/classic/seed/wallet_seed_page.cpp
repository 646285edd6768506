#include "ui/classic/seed/wallet_seed_page.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/info_boxes.h"
#include "ui/classic/kit/standard_tiles.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/seed/seed_phrase_grid_widget.h"

#include <atomic_file/atomic_file.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

WalletSeedPage::WalletSeedPage(std::shared_ptr<WalletSeedViewModel> viewModel, bool isNewWalletFlow,
                               QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_isNewWalletFlow(isNewWalletFlow) {
    setObjectName(QStringLiteral("wallet_seed_page"));
}

QString WalletSeedPage::title() const {
    const WalletType type = reactive::untracked([&] { return m_viewModel->walletType.get(); });
    return walletTypeToDisplayName(type) + QStringLiteral(" Recovery Phrase");
}

void WalletSeedPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_copy) {
        m_copy->setAccessibleName(S::current().copy());
        m_copy->setToolTip(S::current().copy());
    }
    if (!m_save)
        return;
    if (auto* warning = m_warning->findChild<QLabel*>(QStringLiteral("warning_box_content")))
        warning->setText(S::current().qova_seeds_save_disclaimer());
    m_save->setText(S::current().save());
    m_verify->setText(S::current().verify_phrase());
}

QWidget* WalletSeedPage::trailing() {
    // Copying is offered only right after creation, when the user is writing the words down anyway.
    if (!m_isNewWalletFlow)
        return nullptr;
    auto* copy = new QPushButton;
    copy->setObjectName(copyButtonKey());
    copy->setFlat(true);
    copy->setIcon(kit::copyIcon(palette().color(QPalette::WindowText)));
    copy->setAccessibleName(S::current().copy());
    copy->setToolTip(S::current().copy());
    m_copy = copy;
    // It puts the phrase on the clipboard: reached by Tab only, never where the focus starts, so that
    // Return never presses it by chance.
    kit::setFocusFrame(copy, kit::ColorRole::surface);
    connect(copy, &QPushButton::clicked, this, [this] {
        kit::ClipboardUtil::setSensitiveDataToClipboard(
            reactive::untracked([&] { return m_viewModel->seed.get(); }));
        kit::showBar(this, S::current().copied_to_clipboard());
    });
    return copy;
}

QWidget* WalletSeedPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(16);
    m_warning = new kit::WarningBox(S::current().qova_seeds_save_disclaimer(), true, true);
    column->addWidget(m_warning);
    m_name = new QLabel;
    m_name->setObjectName(nameKey());
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleMedium));
    m_name->setProperty("textSize", QStringLiteral("18"));
    column->addWidget(m_name);
    m_grid = new SeedPhraseGridWidget;
    column->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* save = new kit::PrimaryButton(S::current().save(), kit::ColorRole::surfaceContainer,
                                        kit::ColorRole::onSurface);
    m_save = save;
    save->setObjectName(saveButtonKey());
    save->setAction([this] { saveToFile(); });
    auto* verify = new kit::PrimaryButton(S::current().verify_phrase(), kit::ColorRole::primary,
                                          kit::ColorRole::onPrimary);
    m_verify = verify;
    verify->setObjectName(verifyButtonKey());
    verify->setAction(
        [this] { pushFrom(this, QStringLiteral("/wallet_seed_verification_page"), m_isNewWalletFlow); });
    buttons->addWidget(save, 1);
    buttons->addWidget(verify, 1);
    setDefaultButton(verify);
    column->addLayout(buttons);

    m_autorun = reactive::autorun([this] {
        m_name->setText(m_viewModel->name.get());
        m_viewModel->seed.get();
        m_grid->setWords(m_viewModel->seedSplit());
    });
    return body;
}

void WalletSeedPage::saveToFile() {
    const QString name = reactive::untracked([&] { return m_viewModel->name.get(); });
    const std::optional<QString> path =
        kit::fileDialogs().saveFile(this, QStringLiteral("Save seed as"), name + QStringLiteral("-seed.txt"));
    if (!path)
        return;
    // Exactly the phrase: no header, no line break.
    const QByteArray phrase = reactive::untracked([&] { return m_viewModel->seed.get(); }).toUtf8();
    try {
        qvfile::writeFileAtomically(*path, phrase);
    } catch (const std::exception& e) {
        ErrorDetails details;
        details.exception = QString::fromUtf8(e.what());
        ExceptionHandler::runGuarded(ExceptionHandler::onError(std::move(details)));
    }
}

} // namespace qv
