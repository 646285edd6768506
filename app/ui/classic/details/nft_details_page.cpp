#include "ui/classic/details/nft_details_page.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/details/nft_image_box.h"
#include "ui/classic/details/nft_send_page.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/settings/menu_widget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <any>
#include <cmath>

namespace qv {

namespace {

const QString kDashes = QStringLiteral("---");

QLabel* styled(const QString& text, kit::TextSlot slot, kit::ColorRole role, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", kit::textSlotName(slot));
    label->setProperty("foregroundRole", kit::colorRoleName(role));
    if (weight)
        label->setProperty("textWeight", weight);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A value that breaks between words and, where a word is wider than the line (a mint or collection
// address), inside it, so that the page never grows wider than the window.
class InfoValueLabel : public QLabel {
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins m = contentsMargins();
        return int(std::ceil(layOut(width - m.left() - m.right()))) + m.top() + m.bottom();
    }
    QSize minimumSizeHint() const override {
        return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
    }
    QSize sizeHint() const override {
        const int width = std::min(fontMetrics().horizontalAdvance(text()) + 1, 320);
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(QRectF(contentsRect()), lineText(), option());
    }

private:
    static QTextOption option() {
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return wrapping;
    }
    QString lineText() const { return QString(text()).replace(QLatin1Char('\n'), QChar::LineSeparator); }
    qreal layOut(int width) const {
        QTextLayout layout(lineText(), font());
        layout.setTextOption(option());
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
};

QString keyFor(const QString& label) {
    return QStringLiteral("nft_info_") + label.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// The card around the details: surface colour, a 1-point outline, corner radius 24.
class DetailsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(kit::ThemeX::color(kit::ColorRole::surface));
        painter.setPen(QPen(kit::ThemeX::color(kit::ColorRole::outlineVariant), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    }
};

// The header row of the more-info section: its text at the start, an arrow at the end.
class MoreInfoHeader : public QAbstractButton {
public:
    explicit MoreInfoHeader(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("nft_more_info_header"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(40);
    }
    bool expanded = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = kit::ThemeX::color(kit::ColorRole::primary);
        QFont font = this->font();
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(colour);
        const QRect inner = rect().adjusted(24, 0, -24, 0);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text());
        // The arrow points down while collapsed and up while expanded.
        const QPointF c(inner.right() - 6, inner.center().y());
        const qreal d = expanded ? -3 : 3;
        QPainterPath arrow;
        arrow.moveTo(c.x() - 6, c.y() - d);
        arrow.lineTo(c.x(), c.y() + d);
        arrow.lineTo(c.x() + 6, c.y() - d);
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arrow);
        if (hasFocus()) {
            painter.setPen(QPen(colour, 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(16.5, 0.5, -16.5, -0.5), 8, 8);
        }
    }
};

// Three lines: the settings menu at the page's end.
class MenuButton : public QToolButton {
public:
    explicit MenuButton(QWidget* parent = nullptr) : QToolButton(parent) {
        setFixedSize(40, 40);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Menu"));
        setToolTip(QStringLiteral("Menu"));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit::ThemeX::color(kit::ColorRole::onSurface), 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = -1; i <= 1; ++i)
            painter.drawLine(QPointF(12, 20 + i * 6), QPointF(28, 20 + i * 6));
    }
};

QString sendRoute() {
    return QString::fromLatin1(NFTSendPage::kRoute);
}

std::any sendArguments(SolanaNFTAssetModel asset) {
    return NFTSendPageArguments{std::move(asset)};
}

} // namespace

// ---- info tile ----

NFTSingleInfoTile::NFTSingleInfoTile(NFTLabel label, const QString& value, QWidget* parent)
    : QWidget(parent), m_labelText(label) {
    // Named by the English label, the same in every language.
    setObjectName(keyFor((S::base().*label)()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(8);
    m_label = styled((S::current().*label)(), kit::TextSlot::labelMedium, kit::ColorRole::onSurfaceVariant, 500, this);
    m_label->setObjectName(QStringLiteral("nft_info_label"));
    m_value = new InfoValueLabel(value, this);
    m_value->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
    m_value->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::onSurface));
    m_value->setProperty("textWeight", 600);
    m_value->setObjectName(QStringLiteral("nft_info_value"));
    column->addWidget(m_label);
    column->addWidget(m_value);
}

NFTSingleInfoTile::NFTSingleInfoTile(NFTLabel label, NFTLabel value, QWidget* parent)
    : NFTSingleInfoTile(label, (S::current().*value)(), parent) {
    m_valueText = value;
}

void NFTSingleInfoTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_label->setText((S::current().*m_labelText)());
        if (m_valueText)
            m_value->setText((S::current().*m_valueText)());
    }
    QWidget::changeEvent(event);
}

// ---- more info ----

NFTMoreInfoSection::NFTMoreInfoSection(QList<std::pair<NFTLabel, QString>> pairs, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("nft_more_info_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    m_header = new MoreInfoHeader(this);
    setHeaderText();
    auto* header = m_header;
    column->addWidget(header);
    m_tiles = new QWidget(this);
    auto* tiles = new QVBoxLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(0);
    for (const auto& [label, value] : pairs) {
        tiles->addSpacing(16);
        tiles->addWidget(new NFTSingleInfoTile(label, value, m_tiles));
    }
    m_tiles->setVisible(false);
    column->addWidget(m_tiles);
    connect(header, &QAbstractButton::clicked, this, [this] { toggle(); });
}

void NFTMoreInfoSection::toggle() {
    m_expanded = !m_expanded;
    auto* header = static_cast<MoreInfoHeader*>(m_header);
    header->expanded = m_expanded;
    setHeaderText();
    header->update();
    m_tiles->setVisible(m_expanded);
}

void NFTMoreInfoSection::setHeaderText() {
    m_header->setText(m_expanded ? S::current().hide_details() : S::current().show_details());
    m_header->setAccessibleName(m_header->text());
}

void NFTMoreInfoSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        setHeaderText();
    QWidget::changeEvent(event);
}

// ---- EVM details ----

EVMChainNFTDetailsWidget::EVMChainNFTDetailsWidget(const std::optional<NFTAssetModel>& asset,
                                                   kit::WebImageLoaderPtr loader, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("evm_nft_details"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    if (!asset) {
        auto* none = styled(S::current().no_extra_detail(), kit::TextSlot::bodyMedium,
                            kit::ColorRole::onSurfaceVariant, 0, this);
        none->setObjectName(QStringLiteral("nft_no_details"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    const auto& metadata = asset->normalizedMetadata;
    auto* image = new NFTImageWidget(metadata ? metadata->imageUrl() : std::nullopt, std::move(loader), this);
    auto* imageRow = new QHBoxLayout;
    imageRow->setContentsMargins(8, 8, 8, 8);
    imageRow->addWidget(image);
    column->addLayout(imageRow);
    column->addSpacing(16);
    column->addWidget(new NFTSingleInfoTile(&S::name,
                                            metadata && metadata->name ? *metadata->name : kDashes, this));
    if (metadata && metadata->description) {
        column->addSpacing(16);
        column->addWidget(new NFTSingleInfoTile(&S::description, *metadata->description, this));
    }
    column->addSpacing(16);
    column->addWidget(
        new NFTSingleInfoTile(&S::contractName, asset->name.value_or(kDashes), this));
    column->addSpacing(8);
    column->addWidget(
        new NFTSingleInfoTile(&S::contractSymbol, asset->symbol.value_or(kDashes), this));
}

// ---- Solana details ----

QList<std::pair<NFTLabel, QString>> SolanaNFTDetailsWidget::moreInfoPairs(const SolanaNFTAssetModel& asset) {
    const auto& contract = asset.contract;
    const auto& collection = asset.collection;
    const QList<std::pair<NFTLabel, QString>> candidates{
        {&S::mint_address, asset.mint.value_or(QString())},
        {&S::contractName, contract ? contract->name.value_or(QString()) : QString()},
        {&S::contractSymbol, contract ? contract->symbol.value_or(QString()) : QString()},
        {&S::collection_name, collection ? collection->name.value_or(QString()) : QString()},
        {&S::collection_description,
         collection ? collection->description.value_or(QString()) : QString()},
        {&S::collection_address,
         collection ? collection->collectionAddress.value_or(QString()) : QString()},
    };
    QList<std::pair<NFTLabel, QString>> pairs;
    for (const auto& pair : candidates)
        if (!pair.second.isEmpty())
            pairs << pair;
    return pairs;
}

SolanaNFTDetailsWidget::SolanaNFTDetailsWidget(const std::optional<SolanaNFTAssetModel>& asset,
                                               kit::WebImageLoaderPtr loader, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("solana_nft_details"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!asset) {
        auto* none = styled(S::current().no_extra_detail(), kit::TextSlot::bodyMedium,
                            kit::ColorRole::onSurfaceVariant, 0, this);
        none->setObjectName(QStringLiteral("nft_no_details"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    auto* image = new NFTImageWidget(asset->imageUrl, std::move(loader), this);
    auto* imageRow = new QHBoxLayout;
    imageRow->setContentsMargins(8, 8, 8, 8);
    imageRow->addWidget(image);
    column->addLayout(imageRow);
    column->addSpacing(16);
    column->addWidget(new NFTSingleInfoTile(&S::name, asset->name.value_or(kDashes), this));
    if (asset->isOwned == false) {
        column->addSpacing(16);
        column->addWidget(new NFTSingleInfoTile(&S::watching, &S::nft_not_held_by_wallet, this));
    }
    if (asset->description && !asset->description->isEmpty()) {
        column->addSpacing(16);
        column->addWidget(new NFTSingleInfoTile(&S::description, *asset->description, this));
    }
    const auto pairs = moreInfoPairs(*asset);
    if (!pairs.isEmpty())
        column->addWidget(new NFTMoreInfoSection(pairs, this));
    column->addSpacing(16);
}

// ---- page ----

NFTDetailsPage::NFTDetailsPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                               NFTDetailsPageArguments arguments, kit::WebImageLoaderPtr loader,
                               QWidget* parent)
    : kit::BasePage(parent), m_dashboard(std::move(dashboardViewModel)), m_arguments(std::move(arguments)),
      m_loader(std::move(loader)) {
    setObjectName(QStringLiteral("nft_details_page"));
}

bool NFTDetailsPage::canSend(const NFTDetailsPageArguments& arguments) {
    return arguments.isSolanaNFT && arguments.solanaNFTAsset && arguments.solanaNFTAsset->mint &&
           !arguments.solanaNFTAsset->mint->isEmpty() && arguments.solanaNFTAsset->isOwned != false;
}

QWidget* NFTDetailsPage::rootWrapper(QWidget* page) {
    return new kit::GradientBackground(page);
}

QWidget* NFTDetailsPage::trailing() {
    if (!m_dashboard)
        return nullptr;
    auto* menu = new MenuButton;
    menu->setObjectName(QString::fromLatin1(kMenuButtonName));
    connect(menu, &QToolButton::clicked, this, [this] { MenuDrawer::open(this, m_dashboard); });
    return menu;
}

QWidget* NFTDetailsPage::body() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("nft_details_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* card = new DetailsCard(content);
    card->setObjectName(QStringLiteral("nft_details_card"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    if (m_arguments.isSolanaNFT)
        cardColumn->addWidget(new SolanaNFTDetailsWidget(m_arguments.solanaNFTAsset, m_loader, card));
    else
        cardColumn->addWidget(new EVMChainNFTDetailsWidget(m_arguments.nftAsset, m_loader, card));
    auto* cardRow = new QVBoxLayout;
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->addWidget(card);
    column->addLayout(cardRow);

    if (canSend(m_arguments)) {
        auto* send = new kit::PrimaryButton(S::current().send(), kit::ColorRole::primary,
                                            kit::ColorRole::onPrimary, content);
        send->setObjectName(QString::fromLatin1(kSendButtonName));
        const SolanaNFTAssetModel asset = *m_arguments.solanaNFTAsset;
        send->setAction([this, asset] { ExceptionHandler::runGuarded(NFTDetailsPage::send(this, asset)); });
        auto* sendRow = new QVBoxLayout;
        sendRow->setContentsMargins(16, 0, 16, 24);
        sendRow->addWidget(kit::ResponsiveLayoutUtil::centredRow(send, 400));
        column->addLayout(sendRow);
    }
    column->addStretch(1);
    scroll->setWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(content));
    return scroll;
}

void NFTDetailsPage::retranslate() {
    kit::BasePage::retranslate();
    if (auto* send = findChild<QAbstractButton*>(QString::fromLatin1(kSendButtonName)))
        send->setText(S::current().send());
}

QCoro::Task<> NFTDetailsPage::send(QPointer<NFTDetailsPage> page, SolanaNFTAssetModel asset) {
    Navigator* navigator = navigatorOf(page);
    if (!navigator)
        co_return;
    QCoro::Task<std::any> sending = pushForResult(navigator, sendRoute(), sendArguments(std::move(asset)));
    const std::any result = co_await std::move(sending);
    const bool* sent = std::any_cast<bool>(&result);
    if (sent && *sent && page)
        popPageOf(page.data(), true);
}

} // namespace qv
