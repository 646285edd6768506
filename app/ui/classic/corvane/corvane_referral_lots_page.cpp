#include "ui/classic/corvane/corvane_referral_lots_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_values.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/corvane/corvane_page.h"
#include "ui/classic/corvane/corvane_page_section_pieces.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::programme {

namespace {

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
    const PieceListFrame frame = pieceListFrame(this, theme, text("Referral deposits", "Депозиты реферала"),
                                                text("Back", "Назад"), QStringLiteral("corvane_lots"));
    m_progress = frame.progress;
    QVBoxLayout* column = frame.column;
    auto* address = pieceLabel(m_args.address, theme.bodySmall, QStringLiteral("corvane_lots_address"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(address);
    const PieceFailure failure = pieceFailure(theme, text("Could not load positions.", "Не удалось загрузить позиции."),
                                              text("Retry", "Повторить"), QStringLiteral("corvane_lots"));
    m_failure = failure.box;
    QObject::connect(failure.retry, &QPushButton::clicked, this, [self] {
        if (self)
            self->load(self->m_page);
    });
    column->addWidget(m_failure);
    const PiecePager pager = piecePager(column, theme, text("No positions on this page.", "На этой странице нет позиций."),
                                        text("Previous", "Назад"), text("Next", "Далее"), QStringLiteral("corvane_lots"));
    m_empty = pager.empty;
    m_cards = pager.cards;
    m_back = pager.previous;
    m_pageNumber = pager.number;
    m_forward = pager.next;
    QObject::connect(m_back, &QPushButton::clicked, this, [self] {
        if (self && self->m_page >= 1)
            self->load(self->m_page - 1);
    });
    QObject::connect(m_forward, &QPushButton::clicked, this, [self] {
        if (self)
            self->load(self->m_page + 1);
    });
    column->addStretch(1);
    render();
    return frame.root;
}

void CorvaneReferralLotsPage::render() {
    if (!m_cards)
        return;
    pieceClear(m_cards);
    const bool shown = !m_fetching && !m_failed;
    m_progress->setVisible(m_fetching);
    m_failure->setVisible(!m_fetching && m_failed);
    m_empty->setVisible(shown && m_positions.isEmpty());
    const CorvaneThemeData& theme = *m_theme;
    for (const QVariantMap& position : shown ? m_positions : QList<QVariantMap>()) {
        const BigInt id = pieceNumber(position, "id");
        auto* card = pieceCard();
        card->setObjectName(QStringLiteral("corvane_lot_") + QString::fromStdString(id.str()));
        card->column()->addWidget(pieceLabel(QStringLiteral("#") + QString::fromStdString(BigInt(id + 1).str()) +
                                                 QStringLiteral(" • ") +
                                                 QString::fromLatin1(planName(pieceNumber(position, "strategy"))) +
                                                 QStringLiteral(" • ") + usd(pieceNumber(position, "principalUsd")),
                                             theme.titleMedium, QStringLiteral("corvane_lot_title")));
        for (const auto& [label, value] :
             {std::pair{text("Collected", "Собрано"), usd(pieceNumber(position, "harvestedUsd"))},
              std::pair{text("Pending yield", "Накопленный доход"), usd(pieceNumber(position, "due"))},
              std::pair{text("Matures", "Окончание срока"),
                        corvaneDate(pieceNumber(position, "maturesAt").convert_to<qint64>())}})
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
