#include "ui/classic/settings/support_pages.h"

#include "core/link_opener.h"
#include "core_services/service_registry.h"
#include "l10n/texts.h"
#include "settings/support_view_model.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/standard_tiles.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/settings/settings_cells.h"
#include "ui/classic/settings/support_chat_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace qv {

namespace {

QScrollArea* scrollingColumn(QWidget* content, const char* name) {
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(name));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

} // namespace

// ---- hub ----

SupportTileImage::SupportTileImage(QString name, QWidget* parent) : QWidget(parent), m_name(std::move(name)) {
    setFixedSize(55, 55);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString SupportTileImage::imagePath() const {
    return SupportPage::tileImage(m_name);
}

void SupportTileImage::paintEvent(QPaintEvent*) {
    // Chosen at each paint, so a theme changed while the page is open shows its own image.
    QSvgRenderer renderer(QStringLiteral(":/") + imagePath());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(rect()));
}

SupportPage::SupportPage(std::shared_ptr<SupportViewModel> viewModel, SupportLinkOpener open, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_open(std::move(open)) {
    setObjectName(QStringLiteral("support_page"));
}

QString SupportPage::tileImage(const QString& name) {
    return QStringLiteral("assets/new-ui/icons/") + name +
           (kit::ThemeX::currentTheme().isLight() ? QStringLiteral(".svg") : QStringLiteral("_dark.svg"));
}

void SupportPage::openLink(const QString& address) const {
    // A bad address or a launch that fails is dropped quietly.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !m_open)
        return;
    try {
        m_open(url);
    } catch (const std::exception&) {
    }
}

QWidget* SupportPage::body() {
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    // The column takes the width up to 500 and the spacers the rest, so it stays centred.
    auto* tilesColumn = new QWidget;
    tilesColumn->setObjectName(QStringLiteral("support_tiles"));
    tilesColumn->setMaximumWidth(500);
    auto* column = new QVBoxLayout(tilesColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addStretch(1);
    outer->addStretch(1);
    outer->addWidget(tilesColumn, 1000);
    outer->addStretch(1);

    struct Tile {
        const char* key;
        const char* image;
        QString (S::*title)() const;
        QString (S::*description)() const;
        std::function<void()> onPressed;
    };
    std::vector<Tile> tiles;
    const QString chat = m_viewModel->fetchUrl();
    if (!chat.isEmpty())
        tiles.push_back({"support_live_chat_tile", "support_chat", &S::support_title_live_chat,
                         &S::support_description_live_chat,
                         [this, chat] { openLink(chat); }});
    const QString docs = m_viewModel->docsUrl();
    if (!docs.isEmpty())
        tiles.push_back({"support_docs_tile", "support_docs", &S::support_title_guides,
                         &S::support_description_guides,
                         [this, docs] { openLink(docs); }});
    tiles.push_back({"support_other_links_tile", "support_links", &S::support_title_other_links,
                     &S::support_description_other_links,
                     [this] { pushFrom(this, QStringLiteral("/support/other")); }});
    for (const Tile& t : tiles) {
        auto* image = new SupportTileImage(QString::fromLatin1(t.image));
        image->setObjectName(QStringLiteral("%1_image").arg(QLatin1String(t.key)));
        auto* tile = new kit::OptionTile(image, (S::current().*t.title)(), (S::current().*t.description)(),
                                         t.onPressed, tilesColumn);
        tile->setObjectName(QString::fromLatin1(t.key));
        m_tileTexts.push_back({tile, t.title, t.description});
        column->addWidget(tile);
    }
    column->addStretch(1);
    return scrollingColumn(content, "support_page_scroll");
}

void SupportPage::retranslate() {
    kit::BasePage::retranslate();
    for (const TileTexts& texts : m_tileTexts)
        if (texts.tile)
            texts.tile->setTexts((S::current().*texts.title)(), (S::current().*texts.description)());
}

// ---- link list ----

SupportOtherLinksPage::SupportOtherLinksPage(std::shared_ptr<SupportViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("support_other_links_page"));
}

QWidget* SupportOtherLinksPage::body() {
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("support_links_list"));
    list->setMaximumWidth(500);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 24);
    rows->setSpacing(0);
    const bool light = kit::ThemeX::currentTheme().brightness() == ThemeBrightness::light;
    const QColor tint = kit::ThemeX::color(kit::ColorRole::onSurfaceVariant);
    int index = 0;
    for (const LinkListItem& item : m_viewModel->items()) {
        const QString icon = light && !item.lightIcon.isEmpty() ? item.lightIcon : item.icon;
        // Of the list's titles only "Website" has a text in the table.
        const bool website = item.title == QLatin1String("Website");
        auto* cell = new SettingsLinkProviderCell(website ? S::current().website() : item.title, icon,
                                                  item.hasIconColor ? std::optional(tint) : std::nullopt, item.link,
                                                  item.linkTitle, list);
        cell->setObjectName(QStringLiteral("support_link_%1").arg(index++));
        if (website)
            m_websiteCell = cell;
        if (item.link.isEmpty()) {
            // Nothing to open: the row is shown for its title and takes no input.
            cell->setFocusPolicy(Qt::NoFocus);
            cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            cell->setCursor(Qt::ArrowCursor);
        }
        rows->addWidget(cell);
    }
    rows->addStretch(1);
    outer->addStretch(1);
    outer->addWidget(list, 1000);
    outer->addStretch(1);
    return scrollingColumn(content, "support_links_scroll");
}

void SupportOtherLinksPage::retranslate() {
    kit::BasePage::retranslate();
    if (auto* row = qobject_cast<kit::StandardListRow*>(m_websiteCell.data()))
        row->setTitle(S::current().website());
}

// ---- routes ----

std::vector<RouteEntry> supportRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker hub = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        auto vm = std::make_shared<SupportViewModel>();
        SupportLinkOpener open;
        if (registry.isRegistered<LinkOpener>())
            open = registry.get<LinkOpener>()->open;
        return handleRouteWithPlatformAwareness(
            [vm, open](QWidget* parent) { return new SupportPage(vm, open, parent); });
    };
    const RouteMaker links = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
        auto vm = std::make_shared<SupportViewModel>();
        return handleRouteWithPlatformAwareness([vm](QWidget* parent) { return new SupportOtherLinksPage(vm, parent); });
    };
    std::vector<RouteEntry> routes{
        {QStringLiteral("/support"), K::standard, F::none, hub},
        {QStringLiteral("/support/other"), K::standard, F::none, links},
    };
    // The live chat only when its host is configured.
    for (RouteEntry& entry : supportChatRoutes())
        routes.push_back(std::move(entry));
    return routes;
}

} // namespace qv
