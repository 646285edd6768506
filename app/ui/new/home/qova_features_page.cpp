#include "ui/new/home/qova_features_page.h"

#include "core_services/print_v.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/home/apps_widget.h"
#include "ui/new/kit/kit_style.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::newui {

FeaturedSites FeaturedSites::configured() {
    return {QStringLiteral(QV_GIFT_CARD_SITE_HOST), QStringLiteral(QV_COMPANION_APP_SITE_HOST),
            QStringLiteral(QV_MESSAGING_APP_SITE_HOST), QStringLiteral(QV_NANOGPT_PARTNER_HOST)};
}

QovaFeaturesPage::QovaFeaturesPage(std::shared_ptr<DashboardViewModel> dashboard, UrlOpener open,
                                   FeaturedSites sites, QWidget* parent)
    : QWidget(parent), m_dashboard(std::move(dashboard)), m_open(std::move(open)) {
    setObjectName(QStringLiteral("qova_features_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(24);
    m_header = kitLabel(S::current().apps(), 18, 600, themeColor(kit::ColorRole::onSurface),
                        QStringLiteral("qova_features_header"));
    m_header->setAlignment(Qt::AlignCenter);
    column->addWidget(m_header);
    column->addSpacing(24);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("qova_features_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the rows inside, never to the scroll area itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("qova_features_cards"));
    m_cards = new QVBoxLayout(list);
    m_cards->setContentsMargins(16, 0, 16, 0);
    m_cards->setSpacing(12);

    auto* logo = new kit::QovaImageWidget(
        QStringLiteral("assets/new-ui/by-qovalabs.svg"),
        {.height = 20, .color = themeColor(kit::ColorRole::onSurfaceVariant), .alignment = Qt::AlignLeft},
        list);
    logo->setObjectName(QStringLiteral("qova_features_maker_logo"));
    m_cards->addWidget(logo, 0, Qt::AlignLeft);

    const auto site = [this](const QString& host) { return [this, host] { openSite(host); }; };
    m_giftCardsCard =
        new AppsWidget({site(sites.giftCards), QStringLiteral("Qova Pay"), S::current().qova_pay_subtitle(),
                        QStringLiteral("assets/images/qovapay.png"), false, true},
                       list);
    m_cards->addWidget(m_giftCardsCard);
    m_cards->addWidget(
        new AppsWidget({site(sites.companionApp), QStringLiteral("Pastelle"),
                        QStringLiteral("Turn your old phone into your new hardware wallet with our new app"),
                        QStringLiteral("assets/images/pastelle.png"), true, true},
                       list));
    m_cards->addWidget(new AppsWidget({site(sites.messagingApp), QStringLiteral("Vintrel"),
                                       QStringLiteral("Your messages. Your Bitcoin. Together, at last"),
                                       QStringLiteral("assets/images/vintrel.png"), true, true},
                                      list));
    m_cards->addSpacing(12);
    auto* featured = kitLabel(QStringLiteral("Featured Apps"), 20, 500, themeColor(kit::ColorRole::onSurface),
                              QStringLiteral("qova_features_featured_heading"));
    m_cards->addWidget(featured);
    m_nanoGptCard =
        new AppsWidget({site(sites.nanoGpt), QStringLiteral("NanoGPT"), S::current().nanogpt_subtitle(),
                        QStringLiteral("assets/images/nanogpt.png"), true, false},
                       list);
    m_cards->addWidget(m_nanoGptCard);
    m_cards->addSpacing(125);
    m_cards->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    DashboardViewModel* vm = m_dashboard.get();
    m_typeAutorun = reactive::autorun([this, vm] { updateDEuroCard(vm->type.get() == WalletType::ethereum); },
                                      {.name = "apps page dEuro card"});
}

void QovaFeaturesPage::updateDEuroCard(bool show) {
    if (show == (m_dEuroCard != nullptr))
        return;
    if (!show) {
        m_dEuroCard->deleteLater();
        m_dEuroCard->hide();
        m_cards->removeWidget(m_dEuroCard);
        m_dEuroCard = nullptr;
        return;
    }
    const QPointer<QovaFeaturesPage> self(this);
    m_dEuroCard = new AppsWidget({[self] {
                                      if (self)
                                          pushFrom(self, QString::fromLatin1(dEuroRoute));
                                  },
                                  S::current().deuro_savings(), S::current().deuro_savings_subtitle(),
                                  QStringLiteral("assets/images/deuro_icon.png"), false, false},
                                 m_cards->parentWidget());
    // At the end of the cards, before the closing gap.
    m_cards->insertWidget(m_cards->count() - 2, m_dEuroCard);
}

QStringList QovaFeaturesPage::cardTitles() const {
    QStringList titles;
    for (int i = 0; i < m_cards->count(); ++i)
        if (auto* card = qobject_cast<AppsWidget*>(m_cards->itemAt(i)->widget()))
            titles << card->options().title;
    return titles;
}

AppsWidget* QovaFeaturesPage::card(const QString& title) const {
    for (int i = 0; i < m_cards->count(); ++i)
        if (auto* card = qobject_cast<AppsWidget*>(m_cards->itemAt(i)->widget());
            card && card->options().title == title)
            return card;
    return nullptr;
}

bool QovaFeaturesPage::openSite(const QString& host) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QString());
    bool opened = false;
    try {
        opened = m_open && !host.isEmpty() && m_open(url);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Opening ") + url.toString() + QStringLiteral(" failed: ") +
               QString::fromUtf8(e.what()));
        return false;
    }
    if (!opened)
        printV(QStringLiteral("Could not open ") + url.toString());
    return opened;
}

void QovaFeaturesPage::retranslate() {
    const S& s = S::current();
    m_header->setText(s.apps());
    m_giftCardsCard->setTexts(m_giftCardsCard->options().title, s.qova_pay_subtitle());
    m_nanoGptCard->setTexts(m_nanoGptCard->options().title, s.nanogpt_subtitle());
    if (auto* dEuro = qobject_cast<AppsWidget*>(m_dEuroCard))
        dEuro->setTexts(s.deuro_savings(), s.deuro_savings_subtitle());
}

void QovaFeaturesPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
