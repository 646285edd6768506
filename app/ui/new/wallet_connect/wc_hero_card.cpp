#include "ui/new/wallet_connect/wc_hero_card.h"

#include "l10n/texts.h"
#include "ui/new/kit/kit_style.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

// The icon in its own colours, its corners rounded whatever the artwork's own shape.
class RoundedIcon : public QWidget {
public:
    explicit RoundedIcon(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("wc_hero_icon"));
        setFixedSize(WCHeroCard::kIconSize, WCHeroCard::kIconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 16, 16);
        p.setClipPath(clip);
        QSvgRenderer renderer(QStringLiteral(":/assets/new-ui/walletconnect_icon.svg"));
        if (renderer.isValid())
            renderer.render(&p, QRectF(rect()));
    }
};

} // namespace

WCHeroCard::WCHeroCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("wc_hero_card"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#wc_hero_card { background: %1; border-radius: 20px; }")
                      .arg(kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainer))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(new RoundedIcon(this), 0, Qt::AlignHCenter);
    QLabel* name = kitLabel(S::current().walletConnect(), 20, 700, themeColor(kit::ColorRole::onSurface),
                            QStringLiteral("wc_hero_title"), this);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    QLabel* subtitle =
        kitLabel(S::current().wc_pairing_list_header_subtitle(), 14, 400,
                 themeColor(kit::ColorRole::onSurfaceVariant), QStringLiteral("wc_hero_subtitle"), this);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
}

void WCHeroCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        if (auto* name = findChild<QLabel*>(QStringLiteral("wc_hero_title")))
            name->setText(S::current().walletConnect());
        if (auto* subtitle = findChild<QLabel*>(QStringLiteral("wc_hero_subtitle")))
            subtitle->setText(S::current().wc_pairing_list_header_subtitle());
    }
    QFrame::changeEvent(event);
}

} // namespace qv::newui
