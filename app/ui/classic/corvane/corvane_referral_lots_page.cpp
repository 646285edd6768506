#include "ui/classic/corvane/corvane_referral_lots_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_values.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/corvane/corvane_page.h"
#include "ui/classic/corvane/corvane_page_section_pieces.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/routing/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::programme {

namespace {

BigInt numberIn(const QVariantMap& map, const char* key) {
    try {
        return integerOf(map.value(QString::fromLatin1(key)));
    } catch (const std::exception&) {
        return 0;
    }
}

const char* planName(const BigInt& strategy) {
    return strategy == 1 ? "Beta" : strategy == 2 ? "Alpha" : "Gamma";
}

} // namespace

CorvaneReferralLotsPage::CorvaneReferralLotsPage(CorvaneReferralLotsPageArguments arguments, QWidget* parent)
    : QWidget(parent), m_args(std::move(arguments)) {
    setObjectName(QStringLiteral("corvane_referral_lots_page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<CorvaneReferralLotsPage> self = this;
    outer->addWidget(new CorvaneTheme([self](const CorvaneThemeData& theme) -> QWidget* {
        return self ? self->buildContent(theme) : new QWidget;
    }));
    load(0);
}

CorvaneReferralLotsPage::~CorvaneReferralLotsPage() {
    ++m_generation;
}

QString CorvaneReferralLotsPage::text(const char* english, const char* russian) const {
    return m_args.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

void CorvaneReferralLotsPage::load(int page) {
    m_page = page;
    m_fetching = true;
    m_failed = false;
    m_positions.clear();
    const int generation = ++m_generation;
    render();
    ExceptionHandler::runGuarded(fetch(page, generation));
}

QCoro::Task<void> CorvaneReferralLotsPage::fetch(int page, int generation) {
    QPointer<CorvaneReferralLotsPage> self = this;
    std::shared_ptr<CorvaneClient> client = m_args.client;
    const QString address = m_args.address;
    bool failed = false;
    QList<QVariantMap> result;
    try {
        QCoro::Task<ChainBlock> latest = client->block();
        const ChainBlock block = co_await std::move(latest);
        QCoro::Task<QList<QVariantMap>> read = client->referralLots(address, block, page);
        result = co_await std::move(read);
    } catch (...) {
        failed = true;
    }
    // A newer page's fetch, or a closed page, drops this answer.
    if (!self || self->m_generation != generation)
        co_return;
    m_fetching = false;
    m_failed = failed;
    m_positions = std::move(result);
    render();
}

QWidget* CorvaneReferralLotsPage::buildContent(const CorvaneThemeData& theme) {
    QPointer<CorvaneReferralLotsPage> self = this;
    m_theme = std::make_unique<CorvaneThemeData>(theme);
    auto* root = new QWidget;
    auto* rootColumn = new QVBoxLayout(root);
    rootColumn->setContentsMargins(0, 0, 0, 0);
    rootColumn->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto* back = new kit::BackButton;
    back->setObjectName(QStringLiteral("corvane_lots_back"));
    back->setToolTip(text("Back", "Назад"));
    QObject::connect(back, &QToolButton::clicked, this, [self] {
        if (Navigator* navigator = self ? navigatorOf(self) : nullptr)
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(pieceLabel(text("Referral deposits", "Депозиты реферала"), theme.appBarTitle,
                              QStringLiteral("corvane_lots_title")),
                   1);
    rootColumn->addLayout(bar);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    rootColumn->addWidget(m_progress);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list scrolls under the wheel and with its controls' focus; Tab goes to those controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);
    auto* address = pieceLabel(m_args.address, theme.bodySmall, QStringLiteral("corvane_lots_address"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(address);
    m_failure = new QWidget;
    auto* failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    CorvaneTextStyle errorStyle = theme.bodyMedium;
    errorStyle.color = theme.colors.peach();
    failure->addWidget(pieceLabel(text("Could not load positions.", "Не удалось загрузить позиции."), errorStyle,
                                  QStringLiteral("corvane_lots_error")));
    auto* retry = pieceButton(text("Retry", "Повторить"), "outlined", QStringLiteral("corvane_lots_retry"));
    QObject::connect(retry, &QPushButton::clicked, this, [self] {
        if (self)
            self->load(self->m_page);
    });
    failure->addWidget(retry);
    column->addWidget(m_failure);
    m_empty = pieceLabel(text("No positions on this page.", "На этой странице нет позиций."), theme.bodyMedium,
                         QStringLiteral("corvane_lots_empty"));
    column->addWidget(m_empty);
    m_cards = new QVBoxLayout;
    m_cards->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cards);
    auto* pager = new QHBoxLayout;
    m_back = pieceButton(QStringLiteral("‹"), "outlined", QStringLiteral("corvane_lots_previous"));
    m_back->setAccessibleName(text("Previous", "Назад"));
    m_pageNumber = corvaneLabel(QString(), theme.bodyMedium, Qt::AlignCenter);
    m_pageNumber->setObjectName(QStringLiteral("corvane_lots_page_number"));
    m_forward = pieceButton(QStringLiteral("›"), "outlined", QStringLiteral("corvane_lots_next"));
    m_forward->setAccessibleName(text("Next", "Далее"));
    QObject::connect(m_back, &QPushButton::clicked, this, [self] {
        if (self && self->m_page >= 1)
            self->load(self->m_page - 1);
    });
    QObject::connect(m_forward, &QPushButton::clicked, this, [self] {
        if (self)
            self->load(self->m_page + 1);
    });
    pager->addWidget(m_back);
    pager->addWidget(m_pageNumber, 1);
    pager->addWidget(m_forward);
    column->addLayout(pager);
    column->addStretch(1);
    scroll->setWidget(list);
    rootColumn->addWidget(scroll, 1);
    render();
    return root;
}

void CorvaneReferralLotsPage::render() {
    if (!m_cards)
        return;
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const bool shown = !m_fetching && !m_failed;
    m_progress->setVisible(m_fetching);
    m_failure->setVisible(!m_fetching && m_failed);
    m_empty->setVisible(shown && m_positions.isEmpty());
    const CorvaneThemeData& theme = *m_theme;
    for (const QVariantMap& position : shown ? m_positions : QList<QVariantMap>()) {
        const BigInt id = numberIn(position, "id");
        auto* card = pieceCard();
        card->setObjectName(QStringLiteral("corvane_lot_") + QString::fromStdString(id.str()));
        card->column()->addWidget(pieceLabel(QStringLiteral("#") + QString::fromStdString(BigInt(id + 1).str()) +
                                                 QStringLiteral(" • ") +
                                                 QString::fromLatin1(planName(numberIn(position, "strategy"))) +
                                                 QStringLiteral(" • ") + usd(numberIn(position, "principalUsd")),
                                             theme.titleMedium, QStringLiteral("corvane_lot_title")));
        for (const auto& [label, value] :
             {std::pair{text("Collected", "Собрано"), usd(numberIn(position, "harvestedUsd"))},
              std::pair{text("Pending yield", "Накопленный доход"), usd(numberIn(position, "due"))},
              std::pair{text("Matures", "Окончание срока"),
                        corvaneDate(numberIn(position, "maturesAt").convert_to<qint64>())}})
            card->column()->addWidget(pieceLabel(label + QStringLiteral(": ") + value, theme.bodySmall));
        const QVariant committed = position.value(QStringLiteral("isCommitted"));
        card->column()->addWidget(new CorvaneBadge(committed.typeId() == QMetaType::Bool && committed.toBool()
                                                       ? text("Active", "Активна")
                                                       : text("Closed", "Закрыта")),
                                  0, Qt::AlignLeft);
        m_cards->addWidget(card);
    }
    m_pageNumber->setText(QString::number(m_page + 1));
    m_back->setEnabled(m_page >= 1);
    m_forward->setEnabled(shown && m_positions.size() == 10);
}

} // namespace qv::programme
