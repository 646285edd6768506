#include "ui/new/settings/about_page.h"

#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <random>

namespace qv::newui {

namespace {

// The mark that counts its taps.
class TappableMark : public kit::AssetImage {
public:
    TappableMark(std::function<void()> onTap, QWidget* parent)
        : kit::AssetImage(QStringLiteral("packages/corvane_native/assets/icons/corvane-mark.svg"),
                          std::nullopt, parent),
          m_onTap(std::move(onTap)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

int drawIndex(int count) {
    std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, count - 1)(generator);
}

} // namespace

const QStringList& AboutPage::jokes() {
    static const QStringList lines{
        QStringLiteral("Designed in (S)pain"),
        QStringLiteral("Proudly managing over \U0001F937\u200D\u2642\uFE0F XMR"),
        QStringLiteral(
            "I don\u2019t play soccer because I enjoy the sport. I\u2019m just doing it for kicks."),
        QStringLiteral("Markets in red? Big deal.\nWhat color is the grass outside?"),
        QStringLiteral("Conquered Web3, now working on Web6-7"),
        QStringLiteral("Proud owner of none of your funds\n(we are not impressed)"),
        QStringLiteral(
            "Don't forget to actually use your crypto to pay for stuff in the real world \U0001F642"),
        QStringLiteral("A chain of blocks? That's preposterous!"),
        QStringLiteral("IOU a hug <3"),
        QStringLiteral("Warning: up to 4.8% programmed by cats"),
        QStringLiteral("We love collecting your data <3\nWe're just really incompetent at it"),
    };
    return lines;
}

AboutPage::AboutPage(const QString& version, QUrl website, RandomIndex random, UrlOpener openUrl,
                     QWidget* parent)
    : QWidget(parent), m_website(std::move(website)), m_random(random ? std::move(random) : drawIndex),
      m_openUrl(openUrl ? std::move(openUrl)
                        : [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("about_page"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addSpacing(0);
    auto* mark = new TappableMark([this] { logoTapped(); }, body);
    mark->setObjectName(logoKey());
    mark->setFixedSize(128, 128);
    mark->setCursor(Qt::PointingHandCursor);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(8);
    QLabel* name = kitLabel(QStringLiteral("Corvane Wallet"), 32, 500, themeColor(kit::ColorRole::onSurface),
                            QStringLiteral("about_page_name"));
    name->setAlignment(Qt::AlignHCenter);
    names->addWidget(name);
    QLabel* shownVersion = kitLabel(version, 18, 500, themeColor(kit::ColorRole::onSurfaceVariant),
                                    QStringLiteral("about_page_version"));
    shownVersion->setAlignment(Qt::AlignHCenter);
    names->addWidget(shownVersion);
    column->addLayout(names);
    m_tagline = kitLabel(QStringLiteral("Payments made easy"), 14, 400,
                         themeColor(kit::ColorRole::onSurfaceVariant), taglineKey());
    m_tagline->setAlignment(Qt::AlignHCenter);
    m_tagline->setWordWrap(true);
    m_tagline->setContentsMargins(12, 0, 12, 0);
    column->addWidget(m_tagline);
    column->addSpacing(16); // 32 with the column's own gap
    kit::ListItemRegularRow link;
    link.key = websiteKey();
    link.label = QStringLiteral("Official Website");
    link.showArrow = false;
    link.trailingView = [](QWidget* parent) -> QWidget* {
        kit::QovaImageOptions options;
        options.width = 10;
        options.height = 10;
        options.color = themeColor(kit::ColorRole::primary);
        auto* arrow =
            new kit::QovaImageWidget(QStringLiteral("assets/new-ui/link_arrow.svg"), options, parent);
        arrow->setObjectName(QStringLiteral("about_page_link_arrow"));
        arrow->setFixedSize(10, 10);
        return arrow;
    };
    link.onTap = [this] { m_openUrl(m_website); };
    column->addWidget(new kit::NewListSections({{QString(), {link}}}));
    column->addStretch();

    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] { popPageOf(this); };
    m_topBar = new ModalTopBar(S::current().about(), bar);
    auto* wrapper = new ModalPageWrapper(body, m_topBar);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wrapper);
}

void AboutPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_topBar)
        m_topBar->setTitle(S::current().about());
    QWidget::changeEvent(event);
}

QString AboutPage::tagline() const {
    return m_tagline->text();
}

void AboutPage::logoTapped() {
    // Only the fifth tap draws; the count goes on, so the line changes once per visit.
    if (++m_tapCount != 5)
        return;
    const int index = std::clamp(m_random(static_cast<int>(jokes().size())), 0, int(jokes().size()) - 1);
    m_tagline->setText(jokes().at(index));
}

} // namespace qv::newui
