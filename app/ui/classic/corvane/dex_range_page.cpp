#include "ui/classic/corvane/dex_range_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"
#include "corvane/dex_utilities.h"
#include "corvane/range_math.h"

#include "ui/classic/auth/onboarding_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace qv {

namespace {

QString decimal(const BigInt& value) {
    return QString::fromStdString(value.str());
}

// A record's "initial": a decimal text or a JSON number; none otherwise.
std::optional<BigInt> initialOf(const QJsonObject& record) {
    const QJsonValue value = record.value(QStringLiteral("initial"));
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number != std::floor(number) || std::abs(number) > 9.0e15)
            return std::nullopt;
        return BigInt(static_cast<qint64>(number));
    }
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,78}")));
    if (value.isString() && digits.match(value.toString()).hasMatch())
        return bigIntFromDecimalDigits(value.toString());
    return std::nullopt;
}

// The share bar: 8 high with rounded ends, filled to the KVN share.
class ShareBar : public QWidget {
public:
    ShareBar(double share, QColor fill, QColor track) : m_share(share), m_fill(fill), m_track(track) {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_track);
        painter.drawRoundedRect(rect(), 4, 4);
        const int width = int(rect().width() * std::clamp(m_share, 0.0, 1.0));
        if (width > 0) {
            painter.setBrush(m_fill);
            painter.drawRoundedRect(QRect(0, 0, std::max(width, 8), height()), 4, 4);
        }
    }

private:
    double m_share;
    QColor m_fill, m_track;
};

QString percent(double value) {
    return QString::number(value, 'f', 1);
}

} // namespace

QStringList rangeRecordOrder(const QJsonObject& records) {
    // The saved object keeps its keys as text ("10" before "9"); ids are shown by their number, and keys
    // that are no id last, as text.
    std::vector<std::pair<std::optional<BigInt>, QString>> keyed;
    for (const QString& key : records.keys()) {
        std::optional<BigInt> id;
        try {
            id = rangeId(key);
        } catch (const std::exception&) {
        }
        keyed.emplace_back(std::move(id), key);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.has_value() != b.first.has_value())
            return a.first.has_value();
        return a.first && *a.first < *b.first;
    });
    QStringList out;
    for (const auto& entry : keyed)
        out << entry.second;
    return out;
}

std::optional<QString> rangeNetDecrease(const QJsonObject& record, const BigInt& kvnAmount) {
    const std::optional<BigInt> initial = initialOf(record);
    if (!initial || *initial <= 0)
        return std::nullopt;
    const BigInt hundredths = (*initial - kvnAmount) * 10000 / *initial; // truncates toward zero
    const BigInt magnitude = hundredths < 0 ? BigInt(-hundredths) : hundredths;
    QString fraction = QString::number(static_cast<int>(magnitude % 100)).rightJustified(2, u'0');
    if (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.isEmpty())
        fraction = QStringLiteral("0");
    return (hundredths < 0 ? QStringLiteral("-") : QString()) + decimal(magnitude / 100) + u'.' + fraction;
}

DexRangePage::DexRangePage(std::shared_ptr<DexOperationState> state, QWidget* parent)
    : DexPageBase(state, state->tr("Legacy Range LP", "Старые Range LP"), parent),
      m_client(std::make_shared<DexRangeClient>(DexClient::of(state->chain()))) {
    setObjectName(QStringLiteral("dex_range_page"));
    QPointer<DexRangePage> self = this;
    this->state().load = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> loaded = self->load();
        co_await std::move(loaded);
    };
    start();
}

QString DexRangePage::positionsKey() const {
    return state().storagePrefix() + QStringLiteral(".range.positions");
}

QString DexRangePage::pendingKey() const {
    return state().storagePrefix() + QStringLiteral(".range.pending");
}

bool DexRangePage::cardsEnabled() const {
    return !state().pending().get().has_value() && !m_pendingRecord.get().has_value();
}

QCoro::Task<void> DexRangePage::load() {
    QPointer<DexRangePage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexRangeClient> client = m_client;
    const QString recordsKey = positionsKey();
    // A recovery that fails (a receipt naming no single NFT of the wallet) is shown, but no longer keeps
    // the saved positions from being read.
    std::exception_ptr recovery;
    try {
        QCoro::Task<void> recovered = recoverMint();
        co_await std::move(recovered);
    } catch (...) {
        recovery = std::current_exception();
    }
    QCoro::Task<std::optional<QJsonObject>> stored = held->saved(recordsKey);
    const QJsonObject records = (co_await std::move(stored)).value_or(QJsonObject());
    QList<RangePosition> positions;
    QStringList unavailable;
    for (const QString& key : rangeRecordOrder(records)) {
        try {
            QCoro::Task<RangePosition> read = client->position(rangeId(key));
            positions.append(co_await std::move(read));
        } catch (...) {
            // A wallet or network change ends the load instead of moving every position to the history.
            held->chain()->session().assertCurrent();
            unavailable.append(key);
        }
        if (!self || !held->shown())
            co_return;
    }
    if (self && held->shown())
        reactive::runInAction([&] {
            self->m_records.set(records);
            self->m_positions.set(positions);
            self->m_unavailable.set(unavailable);
        });
    if (recovery)
        std::rethrow_exception(recovery);
}

QCoro::Task<void> DexRangePage::recoverMint() {
    QPointer<DexRangePage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexRangeClient> client = m_client;
    const QString pendingName = pendingKey();
    const QString recordsKey = positionsKey();
    QCoro::Task<std::optional<QJsonObject>> stored = held->saved(pendingName);
    const std::optional<QJsonObject> pending = co_await std::move(stored);
    if (self && held->shown())
        reactive::runInAction([&] { self->m_pendingRecord.set(pending); });
    if (!pending)
        co_return;
    const QString hash = pending->value(QString::fromLatin1("hash")).toString();
    QCoro::Task<QJsonValue> asked =
        held->chain()->rpc(QString::fromLatin1("eth_getTransactionReceipt"), QJsonArray{hash});
    const QJsonValue receipt = co_await std::move(asked);
    if (!receipt.isObject())
        co_return; // not mined yet: the panel stays
    const QJsonObject mined = receipt.toObject();
    const QJsonValue status = mined.value(QString::fromLatin1("status"));
    const bool reverted = (status.isString() && parseHexQuantity(status) == 0) ||
                          (status.isDouble() && status.toDouble() == 0);
    if (reverted) {
        QCoro::Task<void> removed = held->save(pendingName, std::nullopt);
        co_await std::move(removed);
        if (self && held->shown())
            reactive::runInAction([&] { self->m_pendingRecord.set(std::nullopt); });
        throw CorvaneException(held->tr("The position transaction reverted.", "Транзакция позиции отклонена сетью."));
    }
    const BigInt id = client->mintedId(mined);
    QCoro::Task<std::optional<QJsonObject>> current = held->saved(recordsKey);
    QJsonObject records = (co_await std::move(current)).value_or(QJsonObject());
    QJsonObject record = *pending;
    record.insert(QString::fromLatin1("id"), decimal(id));
    records.insert(decimal(id), record);
    QCoro::Task<void> saved = held->save(recordsKey, records);
    co_await std::move(saved);
    QCoro::Task<void> removed = held->save(pendingName, std::nullopt);
    co_await std::move(removed);
    if (!self || !held->shown())
        co_return;
    reactive::runInAction([&] { self->m_pendingRecord.set(std::nullopt); });
    held->setNotice(held->tr("Recovered legacy position #", "Старая позиция #") + decimal(id) +
                    held->tr(". You can withdraw both assets below.", " восстановлена. Ниже можно вывести оба актива."));
}

QCoro::Task<void> DexRangePage::import() {
    QPointer<DexRangePage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    const QString recordsKey = positionsKey();
    const QString pendingName = pendingKey();
    const BigInt id = rangeId(m_nftText.trimmed());
    std::shared_ptr<DexRangeClient> client = m_client;
    QCoro::Task<RangePosition> read = client->position(id);
    co_await std::move(read);
    QCoro::Task<std::optional<QJsonObject>> current = held->saved(recordsKey);
    QJsonObject records = (co_await std::move(current)).value_or(QJsonObject());
    if (!records.contains(decimal(id))) {
        records.insert(decimal(id), QJsonObject());
        QCoro::Task<void> saved = held->save(recordsKey, records);
        co_await std::move(saved);
    }
    // The user has resolved a pending mint by its id: its record no longer locks the cards.
    QCoro::Task<void> resolved = held->save(pendingName, std::nullopt);
    co_await std::move(resolved);
    if (!self || !held->shown())
        co_return;
    self->m_nftText.clear();
    if (self->m_nftId)
        self->m_nftId->clear();
}

QCoro::Task<void> DexRangePage::importPosition() {
    QPointer<DexRangePage> self = this;
    QCoro::Task<void> ran = sharedState()->work([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> imported = self->import();
        co_await std::move(imported);
    });
    co_await std::move(ran);
}

QWidget* DexRangePage::positionCard(const RangePosition& position, const CorvaneThemeData& theme) {
    DexOperationState& s = state();
    QPointer<DexRangePage> self = this;
    const QString id = decimal(position.id);
    CorvanePanel* card = panel(QStringLiteral("KVN / BNB · #") + id, theme);
    card->setObjectName(cardKey(id));
    QVBoxLayout* inside = card->column();
    inside->addWidget(text(units(position.kvnAmount, 18, 8) + QStringLiteral(" KVN"), theme.titleLarge));
    inside->addWidget(text(units(position.bnbAmount, 18, 10) + QStringLiteral(" BNB"), theme.titleLarge));
    inside->addWidget(gap(12));
    const double share = position.kvnShare();
    inside->addWidget(new ShareBar(share, theme.colors.accent(), theme.colors.line()));
    inside->addWidget(gap(8));
    inside->addWidget(text(QStringLiteral("KVN ") + percent(share * 100) + QStringLiteral("% · BNB ") +
                               percent((1 - share) * 100) + u'%',
                           theme.bodyMedium));
    inside->addWidget(gap(8));
    inside->addWidget(text(s.tr("Price range · BNB per KVN", "Диапазон цены · BNB за KVN"), theme.bodySmall));
    inside->addWidget(text(QString::fromStdString(rangePrice(rangeSqrtAtTick(position.lower))) + QStringLiteral(" – ") +
                               QString::fromStdString(rangePrice(rangeSqrtAtTick(position.upper))),
                           theme.bodyMedium));
    inside->addWidget(text(s.tr("Current pool price", "Цена в пуле") + QStringLiteral(": ") +
                               QString::fromStdString(rangePrice(position.snapshot.sqrtPrice)),
                           theme.bodyMedium));
    const QJsonObject record = m_records.get().value(id).toObject();
    if (const std::optional<QString> decrease = rangeNetDecrease(record, position.kvnAmount))
        inside->addWidget(text(s.tr("Net KVN decrease", "Изменение количества KVN") + QStringLiteral(": ") +
                                   *decrease + u'%',
                               theme.bodyMedium));
    if (record.value(QStringLiteral("kind")).toString() == QStringLiteral("rebase"))
        inside->addWidget(text(s.tr("New position after BNB withdrawal.", "Новая позиция после вывода BNB."),
                               theme.bodyMedium));
    inside->addWidget(gap(8));
    inside->addWidget(text(s.tr("Current principal only. Earned fees are added on withdrawal. Conversion can "
                                "reverse before withdrawal.",
                                "Показаны текущие активы без накопленных комиссий. Комиссии добавятся при выводе. "
                                "До вывода конвертация может пойти обратно."),
                           theme.bodySmall));
    inside->addWidget(gap(8));
    QString automatic;
    if (position.automatic())
        automatic = s.tr("Auto-withdraw until", "Автовывод до") + QStringLiteral(": ") +
                    dexDate(s.russian() ? QStringLiteral("ru") : QStringLiteral("en"), position.expiry());
    else if (position.registered())
        automatic = position.expiry() <= position.snapshot.block.timestamp
                        ? s.tr("Auto-withdraw: expired", "Автовывод: срок истёк")
                        : s.tr("Auto-withdraw needs approval or renewal", "Автовывод требует разрешения или продления");
    else
        automatic = s.tr("Auto-withdraw: off", "Автовывод: выключен");
    inside->addWidget(text(automatic, theme.bodyMedium));
    inside->addWidget(gap(12));
    const BigInt nft = position.id;
    auto enabled = [self] { return self && self->cardsEnabled(); };
    inside->addWidget(button(
        s.tr("Withdraw both", "Вывести оба актива"), withdrawKey(id),
        [self, nft]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            std::shared_ptr<DexOperationState> held = self->sharedState();
            std::shared_ptr<DexRangeClient> client = self->m_client;
            QCoro::Task<CorvaneCall> stepping = client->withdrawStep(nft);
            const CorvaneCall step = co_await std::move(stepping);
            QCoro::Task<void> sent = held->transaction(step);
            co_await std::move(sent);
        },
        enabled));
    if (position.registered()) {
        inside->addWidget(gap(8));
        inside->addWidget(button(
            s.tr("Disable auto-withdraw", "Выключить автовывод"), cancelKey(id),
            [self, nft]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                std::shared_ptr<DexOperationState> held = self->sharedState();
                std::shared_ptr<DexRangeClient> client = self->m_client;
                QCoro::Task<CorvaneCall> preparing = client->cancel(nft);
                const CorvaneCall call = co_await std::move(preparing);
                QCoro::Task<void> sent = held->transaction(call);
                co_await std::move(sent);
            },
            enabled));
    }
    return card;
}

void DexRangePage::body(const CorvaneThemeData& theme, QVBoxLayout* column) {
    DexOperationState& s = state();
    QPointer<DexRangePage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();

    CorvanePanel* pendingPanel = panel(s.tr("Saved position transaction", "Сохранённая транзакция позиции"), theme);
    pendingPanel->setObjectName(pendingPanelKey());
    QVBoxLayout* pendingColumn = pendingPanel->column();
    pendingColumn->addWidget(text(s.tr("Check the original transaction before creating another position.",
                                       "Проверьте исходную транзакцию перед созданием новой позиции."),
                                  theme.bodyMedium));
    pendingColumn->addWidget(gap(12));
    pendingColumn->addWidget(button(s.tr("Recover position", "Восстановить позицию"), recoverKey(),
                                    [self]() -> QCoro::Task<void> {
                                        if (!self)
                                            co_return;
                                        QCoro::Task<void> recovered = self->recoverMint();
                                        co_await std::move(recovered);
                                    }));
    pendingColumn->addWidget(gap(8));
    pendingColumn->addWidget(textButton(s.tr("View transaction", "Открыть транзакцию"), viewPendingKey(),
                                        [self, held]() -> QCoro::Task<void> {
                                            if (self && self->m_pendingRecord.get() && held->actions().viewTransaction)
                                                held->actions().viewTransaction(
                                                    self->m_pendingRecord.get()->value(QString::fromLatin1("hash")).toString());
                                            co_return;
                                        }));
    column->addWidget(pendingPanel);

    CorvanePanel* about = panel(s.tr("Withdraw legacy liquidity", "Вывод старой ликвидности"), theme);
    about->column()->addWidget(
        text(s.tr("These are old Infinity LP positions. Withdraw both assets to move out of the vault. Creating or "
                  "reinvesting positions is disabled. New Range sell orders are separate and must be created "
                  "manually.",
                  "Это старые позиции Infinity LP. Выведите оба актива, чтобы забрать их из Vault. Создание и "
                  "повторное внесение отключены. Новые заявки Range sell создаются отдельно вручную."),
             theme.bodyMedium));
    column->addWidget(about);

    CorvanePanel* yours = panel(s.tr("Your range positions", "Ваши позиции Range"), theme);
    QVBoxLayout* yoursColumn = yours->column();
    yoursColumn->addWidget(text(s.tr("Created positions are saved on this device. Import an existing position "
                                     "using its NFT ID.",
                                     "Созданные позиции сохраняются на этом устройстве. Существующую позицию можно "
                                     "импортировать по NFT ID."),
                                theme.bodyMedium));
    yoursColumn->addWidget(gap(12));
    m_nftId = field(yoursColumn, nftIdKey(), QStringLiteral("NFT ID"), theme, [self](const QString& value) {
        if (self)
            self->m_nftText = value;
    });
    m_nftId->setPlaceholderText(QString()); // an id, not an amount
    m_nftId->setText(m_nftText);
    yoursColumn->addWidget(gap(12));
    yoursColumn->addWidget(button(s.tr("Import position", "Импортировать позицию"), importKey(),
                                  [self]() -> QCoro::Task<void> {
                                      if (!self)
                                          co_return;
                                      QCoro::Task<void> imported = self->import();
                                      co_await std::move(imported);
                                  }));
    QLabel* empty = text(s.tr("No positions loaded.", "Позиции пока не загружены."), theme.bodyMedium, emptyKey());
    yoursColumn->addWidget(gap(12));
    yoursColumn->addWidget(empty);
    column->addWidget(yours);

    auto* cards = new QWidget;
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    column->addWidget(cards);

    CorvanePanel* history = panel(s.tr("Position history", "История позиций"), theme);
    history->setObjectName(historyKey());
    QVBoxLayout* historyColumn = history->column();
    auto* groupHolder = new QWidget;
    auto* groupColumn = new QVBoxLayout(groupHolder);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->addWidget(groupHolder);
    column->addWidget(history);

    const CorvaneThemeData themed = theme;
    bind([self, held, pendingPanel, empty, cardColumn, history, groupColumn, themed] {
        if (!self)
            return;
        DexOperationState& state = self->state();
        pendingPanel->setVisible(self->m_pendingRecord.get().has_value());
        const QList<RangePosition>& positions = self->m_positions.get();
        const QStringList& unavailable = self->m_unavailable.get();
        self->m_records.get();
        empty->setVisible(positions.isEmpty() && unavailable.isEmpty());
        for (QLayout* layout : {static_cast<QLayout*>(cardColumn), static_cast<QLayout*>(groupColumn)})
            while (QLayoutItem* item = layout->takeAt(0)) {
                // Out of the page at once, so that nothing finds the old cards before they are gone.
                if (QWidget* w = item->widget()) {
                    w->hide();
                    w->setParent(nullptr);
                    w->deleteLater();
                }
                delete item;
            }
        for (const RangePosition& position : positions)
            cardColumn->addWidget(self->positionCard(position, themed));
        history->setVisible(!unavailable.isEmpty());
        DexGroup<QWidget*> group(self->m_groups, self->positionsKey() + QStringLiteral(".unavailable"),
                                 state.tr("Unavailable or withdrawn", "Недоступны или выведены"),
                                 int(unavailable.size()), false, [unavailable, themed, held] {
                                     std::vector<QWidget*> rows;
                                     QLabel* note = corvaneLabel(
                                         held->tr("These NFTs may be withdrawn, transferred or temporarily "
                                                  "unavailable. Refresh to check again.",
                                                  "Эти NFT могли быть выведены, переданы или временно недоступны. "
                                                  "Обновите данные для повторной проверки."),
                                         themed.bodySmall, Qt::AlignLeft | Qt::AlignVCenter);
                                     note->setWordWrap(true);
                                     rows.push_back(note);
                                     for (const QString& id : unavailable)
                                         rows.push_back(corvaneLabel(QStringLiteral("NFT #") + id, themed.bodyMedium,
                                                                     Qt::AlignLeft | Qt::AlignVCenter));
                                     return rows;
                                 });
        groupColumn->addWidget(new DexGroupTile(std::move(group), themed));
    });
}

} // namespace qv
