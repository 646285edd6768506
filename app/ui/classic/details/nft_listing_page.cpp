#include "ui/classic/details/nft_listing_page.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/details/import_nft_page.h"
#include "ui/classic/details/nft_details_page.h"
#include "ui/classic/details/nft_image_box.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_provider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <any>

namespace qv {

namespace {

const QString kDashes = QStringLiteral("---");

QString orDashes(const std::optional<QString>& text) {
    return text ? *text : kDashes;
}

QLabel* styledLabel(const QString& text, kit::TextSlot slot, kit::ColorRole role, int weight,
                    QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", kit::textSlotName(slot));
    label->setProperty("foregroundRole", kit::colorRoleName(role));
    if (weight)
        label->setProperty("textWeight", weight);
    label->setWordWrap(true);
    return label;
}

QString detailsRoute() {
    return QString::fromLatin1(NFTDetailsPage::kRoute);
}

} // namespace

NFTTileTexts evmTileTexts(const NFTAssetModel& asset) {
    NFTTileTexts texts;
    texts.subtitle = orDashes(asset.name) + QStringLiteral(" - ") + orDashes(asset.symbol);
    if (asset.normalizedMetadata && asset.normalizedMetadata->name)
        texts.title = *asset.normalizedMetadata->name;
    else
        texts.title = orDashes(asset.name);
    return texts;
}

NFTTileTexts solanaTileTexts(const SolanaNFTAssetModel& asset) {
    NFTTileTexts texts;
    texts.subtitle = QStringLiteral("Symbol: ") + orDashes(asset.symbol);
    if (asset.name && !asset.name->isEmpty())
        texts.title = *asset.name;
    else
        texts.title = orDashes(asset.symbol);
    return texts;
}

// ---- badge ----

WatchingBadge::WatchingBadge(QWidget* parent) : QLabel(QStringLiteral("View only"), parent) {
    setObjectName(QStringLiteral("nft_watching_badge"));
    setProperty("textStyle", kit::textSlotName(kit::TextSlot::labelSmall));
    setProperty("textWeight", 600);
    setContentsMargins(8, 4, 8, 4);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void WatchingBadge::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainerHighest));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    QLabel::paintEvent(event);
}

// ---- tiles ----

NFTTileBase::NFTTileBase(const NFTTileTexts& texts, const QString& image, int radius, int innerSpace,
                         kit::WebImageLoaderPtr loader, QWidget* parent)
    : QAbstractButton(parent), m_image(image), m_radius(radius) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(texts.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(innerSpace, innerSpace, innerSpace, innerSpace);
    row->setSpacing(0);
    auto* picture = new NFTImageBox(image.isEmpty() ? std::nullopt : std::optional<QString>(image), 24, false,
                                    std::move(loader), this);
    picture->setFixedSize(100, 100);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(picture);
    row->addSpacing(8);
    m_column = new QVBoxLayout;
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_subtitle =
        styledLabel(texts.subtitle, kit::TextSlot::bodySmall, kit::ColorRole::onSurfaceVariant, 0, this);
    m_subtitle->setObjectName(QStringLiteral("nft_tile_subtitle"));
    m_column->addWidget(m_subtitle);
    m_column->addSpacing(8);
    m_title = styledLabel(texts.title, kit::TextSlot::titleMedium, kit::ColorRole::onSurface, 800, this);
    m_title->setObjectName(QStringLiteral("nft_tile_title"));
    m_column->addWidget(m_title);
    m_column->addStretch(1);
    row->addLayout(m_column, 1);
    for (QLabel* label : {m_subtitle, m_title})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture's 100 inside the margins around it.
    setMinimumHeight(100 + 2 * innerSpace);
}

QString NFTTileBase::subtitleText() const {
    return m_subtitle->text();
}

QString NFTTileBase::titleText() const {
    return m_title->text();
}

void NFTTileBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainer));
    painter.setPen(
        QPen(kit::ThemeX::color(hasFocus() ? kit::ColorRole::primary : kit::ColorRole::outlineVariant),
             hasFocus() ? 2 : 1));
    painter.drawRoundedRect(card, m_radius, m_radius);
}

NFTTileWidget::NFTTileWidget(NFTAssetModel asset, kit::WebImageLoaderPtr loader, QWidget* parent)
    : NFTTileBase(evmTileTexts(asset),
                  asset.normalizedMetadata ? asset.normalizedMetadata->imageUrl().value_or(QString())
                                           : QString(),
                  30, 8, std::move(loader), parent),
      m_asset(std::move(asset)) {
    setObjectName(QStringLiteral("nft_tile_") + m_asset.tokenAddress.value_or(QString()) + QLatin1Char('_') +
                  m_asset.tokenId.value_or(QString()));
    connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

void NFTTileWidget::open() {
    NFTDetailsPageArguments arguments;
    arguments.nftAsset = m_asset;
    arguments.isSolanaNFT = false;
    pushFrom(this, detailsRoute(), arguments);
}

SolanaNFTTileWidget::SolanaNFTTileWidget(SolanaNFTAssetModel asset, std::shared_ptr<NFTViewModel> viewModel,
                                         kit::WebImageLoaderPtr loader, QWidget* parent)
    : NFTTileBase(solanaTileTexts(asset), asset.imageUrl.value_or(QString()), 16, 16, std::move(loader),
                  parent),
      m_asset(std::move(asset)), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("nft_tile_") + m_asset.mint.value_or(QString()));
    if (m_asset.isOwned == false) {
        column()->insertSpacing(column()->count() - 1, 8);
        auto* badge = new WatchingBadge(this);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        column()->insertWidget(column()->count() - 1, badge, 0, Qt::AlignLeft);
    }
    connect(this, &QAbstractButton::clicked, this,
            [this] { ExceptionHandler::runGuarded(open(this, m_asset, m_viewModel)); });
}

QCoro::Task<> SolanaNFTTileWidget::open(QPointer<SolanaNFTTileWidget> tile, SolanaNFTAssetModel asset,
                                        std::shared_ptr<NFTViewModel> viewModel) {
    // Taken before the push: the wallet may change while the details page is open.
    const std::optional<QString> walletName = viewModel->currentWalletName();
    Navigator* navigator = navigatorOf(tile);
    if (!navigator)
        co_return;
    NFTDetailsPageArguments arguments;
    arguments.solanaNFTAsset = asset;
    arguments.isSolanaNFT = true;
    QCoro::Task<std::any> details = pushForResult(navigator, detailsRoute(), std::move(arguments));
    const std::any result = co_await std::move(details);
    const bool* sent = std::any_cast<bool>(&result);
    const QString mint = asset.mint.value_or(QString());
    if (sent && *sent && walletName && !mint.isEmpty()) {
        QCoro::Task<void> forget = viewModel->onNFTSent(*walletName, mint);
        co_await std::move(forget);
    }
}

// ---- list ----

NFTListWidget::NFTListWidget(std::shared_ptr<NFTViewModel> viewModel, kit::WebImageLoaderPtr loader,
                             QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_loader(std::move(loader)) {
    setObjectName(QStringLiteral("nft_list"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 0, 16, 24);
    m_layout->setSpacing(8);
    m_autorun = reactive::autorun([this] {
        const bool solana = m_viewModel->isSolanaWallet();
        const std::vector<SolanaNFTAssetModel> solanaAssets =
            solana ? m_viewModel->solanaNFTAssets.values() : std::vector<SolanaNFTAssetModel>();
        const std::vector<NFTAssetModel> evmAssets =
            solana ? std::vector<NFTAssetModel>() : m_viewModel->evmNFTAssets.values();
        reactive::untracked([&] {
            while (QLayoutItem* item = m_layout->takeAt(0)) {
                if (QWidget* w = item->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete item;
            }
            if (solanaAssets.empty() && evmAssets.empty()) {
                auto* empty = styledLabel(QStringLiteral("No NFTs yet"), kit::TextSlot::bodyMedium,
                                          kit::ColorRole::onSurfaceVariant, 0, this);
                empty->setObjectName(QStringLiteral("nft_list_empty"));
                empty->setAlignment(Qt::AlignCenter);
                m_layout->addWidget(empty);
                return;
            }
            for (const SolanaNFTAssetModel& asset : solanaAssets)
                m_layout->addWidget(new SolanaNFTTileWidget(asset, m_viewModel, m_loader, this));
            for (const NFTAssetModel& asset : evmAssets)
                m_layout->addWidget(new NFTTileWidget(asset, m_loader, this));
        });
    });
}

QList<NFTTileBase*> NFTListWidget::tiles() const {
    QList<NFTTileBase*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* tile = qobject_cast<NFTTileBase*>(m_layout->itemAt(i)->widget()))
            out << tile;
    return out;
}

// ---- listing ----

NFTListingPage::NFTListingPage(std::shared_ptr<NFTViewModel> viewModel, std::shared_ptr<AppStore> appStore,
                               kit::WebImageLoaderPtr loader, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("nft_listing_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(12);

    m_import = new kit::PrimaryButton(QStringLiteral("Import"), kit::ColorRole::surfaceContainerHigh,
                                      kit::ColorRole::onSurface, this);
    m_import->setObjectName(QString::fromLatin1(kImportButtonName));
    m_import->setAction([this] { pushFrom(this, QString::fromLatin1(ImportNFTPage::kRoute), m_viewModel); });
    auto* importRow = new QHBoxLayout;
    importRow->setContentsMargins(16, 0, 16, 0);
    importRow->addWidget(m_import);
    column->addLayout(importRow);

    m_note = styledLabel(QStringLiteral("Some NFTs could not be loaded"), kit::TextSlot::bodySmall,
                         kit::ColorRole::onSurfaceVariant, 0, this);
    m_note->setObjectName(QString::fromLatin1(kUnresolvedNoteName));
    m_note->setAlignment(Qt::AlignCenter);
    column->addWidget(m_note);

    m_progress = new kit::BusySpinner(32, kit::ColorRole::primary, this, 3);
    m_progress->setObjectName(QString::fromLatin1(kProgressName));
    column->addWidget(m_progress, 0, Qt::AlignHCenter);

    m_list = new NFTListWidget(m_viewModel, std::move(loader), this);
    column->addWidget(m_list);

    m_autorun = reactive::autorun([this] {
        const bool loading = m_viewModel->isLoading.get();
        const bool unresolved = m_viewModel->unresolvedNFTCount.get() > 0;
        m_note->setVisible(unresolved);
        m_progress->setVisible(loading);
        m_list->setVisible(!loading);
    });
    const std::shared_ptr<NFTViewModel> vm = m_viewModel;
    m_walletReaction =
        reactive::reaction([appStore] { return appStore->wallet.get(); },
                           [vm](const std::shared_ptr<WalletBase>&) { vm->onWalletChanged(); });
    ExceptionHandler::runGuarded(vm->getNFTAssetByWallet());
}

NFTListingPage::~NFTListingPage() = default;

} // namespace qv
