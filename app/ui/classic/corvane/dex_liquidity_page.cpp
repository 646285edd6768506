#include "ui/classic/corvane/dex_liquidity_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_session.h"
#include "corvane/dex_utilities.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QString amountText(const BigInt& amount, int places = 18) {
    return units(amount, 18, places);
}

// A column without margins whose visibility the page switches as a whole.
QWidget* section(QVBoxLayout** column) {
    auto* made = new QWidget;
    *column = new QVBoxLayout(made);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(0);
    return made;
}

} // namespace

DexLiquidityPage::DexLiquidityPage(std::shared_ptr<DexOperationState> state,
                                   std::shared_ptr<DexLiquidityClient> liquidity, QWidget* parent)
    : DexPageBase(std::move(state), QStringLiteral("Easy LP · KVN / BNB"), parent),
      m_liquidity(std::move(liquidity)) {
    setObjectName(QStringLiteral("dex_liquidity_page"));
    QPointer<DexLiquidityPage> self = this;
    this->state().load = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> loaded = self->load();
        co_await std::move(loaded);
    };
    start();
}

QCoro::Task<void> DexLiquidityPage::load() {
    QPointer<DexLiquidityPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexLiquidityClient> liquidity = m_liquidity;
    QCoro::Task<DexLpPosition> read = liquidity->position();
    const DexLpPosition position = co_await std::move(read);
    if (!self || !held->shown())
        co_return;
    m_position.set(position);
}

void DexLiquidityPage::setField(bool kvn, const QString& text) {
    (kvn ? m_kvnText : m_bnbText) = text;
    QLineEdit* edit = kvn ? m_kvn.data() : m_bnb.data();
    if (!edit)
        return;
    // The other field's change is the page's own: it must not drive the ratio back.
    m_filling = true;
    edit->setText(text);
    m_filling = false;
}

void DexLiquidityPage::setMode(const QString& mode) {
    m_mode.set(mode);
    ratio(m_kvnEdited);
}

void DexLiquidityPage::ratio(bool kvnSide) {
    if (m_filling)
        return;
    m_kvnEdited = kvnSide;
    const std::optional<DexLpPosition> position = m_position.get();
    if (m_mode.get() != QLatin1String("Both") || !position)
        return;
    QString target;
    try {
        const BigInt amount = parseAmount(kvnSide ? m_kvnText : m_bnbText);
        target = amountText(lpCounterpart(amount, kvnSide, *position));
    } catch (...) {
        // An empty or invalid amount, or no ratio: the other field says nothing.
    }
    setField(!kvnSide, target);
}

QCoro::Task<void> DexLiquidityPage::maxAmount(bool kvnSide) {
    QPointer<DexLiquidityPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexLiquidityClient> liquidity = m_liquidity;
    const QString mode = m_mode.get();
    BigInt kvnMax = 0;
    BigInt bnbMax = 0;
    if (mode != QLatin1String("BNB")) {
        QCoro::Task<BigInt> read = dexMaxBalance(*liquidity->client(), CorvaneConfig::current().kvnToken);
        kvnMax = co_await std::move(read);
    }
    if (mode != QLatin1String("KVN")) {
        QCoro::Task<BigInt> read = dexMaxBalance(*liquidity->client());
        bnbMax = co_await std::move(read);
    }
    std::optional<DexLpPosition> position;
    if (mode == QLatin1String("Both")) {
        QCoro::Task<DexLpPosition> read = liquidity->position();
        position = co_await std::move(read);
        std::tie(kvnMax, bnbMax) = lpMaxPair(kvnMax, bnbMax, kvnSide, *position);
    }
    liquidity->client()->session().assertCurrent();
    if (!self || !held->shown())
        co_return;
    m_kvnEdited = kvnSide;
    if (position)
        m_position.set(position);
    if (mode != QLatin1String("BNB"))
        setField(true, amountText(kvnMax));
    if (mode != QLatin1String("KVN"))
        setField(false, amountText(bnbMax));
}

QCoro::Task<void> DexLiquidityPage::add() {
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexLiquidityClient> liquidity = m_liquidity;
    const int slippage = dexPercent(m_slippageText, 10, 500);
    const QString mode = m_mode.get();
    const BigInt kvn = mode == QLatin1String("BNB") ? BigInt(0) : parseAmount(m_kvnText);
    const BigInt bnb = mode == QLatin1String("KVN") ? BigInt(0) : parseAmount(m_bnbText);
    QCoro::Task<DexLpPosition> checks = liquidity->position();
    co_await std::move(checks);
    QCoro::Task<std::optional<CorvaneCall>> approving = liquidity->approval(kvn);
    std::optional<CorvaneCall> call = co_await std::move(approving);
    if (!call) {
        QCoro::Task<CorvaneCall> adding = liquidity->add(kvn, bnb, slippage);
        call = co_await std::move(adding);
    }
    QCoro::Task<void> sent = held->transaction(*call);
    co_await std::move(sent);
}

QCoro::Task<void> DexLiquidityPage::remove() {
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexLiquidityClient> liquidity = m_liquidity;
    const int slippage = dexPercent(m_slippageText, 10, 500);
    const int share = dexPercent(m_withdrawText, 1, 10000);
    QCoro::Task<DexLpPosition> read = liquidity->position();
    const DexLpPosition position = co_await std::move(read);
    const BigInt lp = position.lpBalance * share / 10000;
    lpWithdrawalMinimum(position, lp, slippage);
    QCoro::Task<std::optional<CorvaneCall>> approving = liquidity->approval(lp, true);
    std::optional<CorvaneCall> call = co_await std::move(approving);
    if (!call) {
        QCoro::Task<CorvaneCall> removing = liquidity->remove(lp, slippage);
        call = co_await std::move(removing);
    }
    QCoro::Task<void> sent = held->transaction(*call);
    co_await std::move(sent);
}

void DexLiquidityPage::body(const CorvaneThemeData& theme, QVBoxLayout* column) {
    DexOperationState& s = state();
    QPointer<DexLiquidityPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    auto noPending = [held] { return !held->pending().get().has_value(); };
    auto action = [self](QCoro::Task<void> (DexLiquidityPage::*step)()) {
        return [self, step]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<void> ran = ((*self).*step)();
            co_await std::move(ran);
        };
    };
    auto maximum = [self](bool kvnSide) {
        return [self, kvnSide]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<void> filled = self->maxAmount(kvnSide);
            co_await std::move(filled);
        };
    };

    // Adding.
    CorvanePanel* adding = panel(s.tr("Add liquidity", "Добавить ликвидность"), theme);
    QVBoxLayout* inside = adding->column();
    inside->addWidget(text(s.tr("Supply one asset or both. Your deposit is balanced automatically; LP tokens "
                                "stay in your wallet.",
                                "Внесите один или оба актива. Депозит балансируется автоматически; LP-токены "
                                "остаются в кошельке."),
                           theme.bodyMedium));
    inside->addWidget(gap(12));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    std::vector<QPushButton*> modes;
    for (const QString& mode : {QStringLiteral("BNB"), QStringLiteral("KVN"), QStringLiteral("Both")}) {
        auto* chip = new QPushButton(mode == QLatin1String("Both") ? s.tr("Both", "Оба") : mode);
        chip->setObjectName(modeKey(mode));
        chip->setProperty("corvaneKind", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(36);
        // Pressing the chosen chip again keeps it chosen.
        QObject::connect(chip, &QPushButton::clicked, this, [self, mode, chip] {
            chip->setChecked(true);
            if (self)
                self->setMode(mode);
        });
        chips->addWidget(chip);
        modes.push_back(chip);
    }
    chips->addStretch(1);
    inside->addLayout(chips);
    inside->addWidget(gap(12));

    QVBoxLayout* kvnColumn = nullptr;
    QWidget* kvnSection = section(&kvnColumn);
    m_kvn = field(
        kvnColumn, kvnKey(), s.tr("KVN amount", "Сумма KVN"), theme,
        [self](const QString& value) {
            if (!self || self->m_filling)
                return;
            self->m_kvnText = value;
            self->ratio(true);
        },
        maximum(true));
    m_kvn->setText(m_kvnText);
    kvnColumn->addWidget(gap(12));
    inside->addWidget(kvnSection);

    QVBoxLayout* bnbColumn = nullptr;
    QWidget* bnbSection = section(&bnbColumn);
    m_bnb = field(
        bnbColumn, bnbKey(), s.tr("BNB amount", "Сумма BNB"), theme,
        [self](const QString& value) {
            if (!self || self->m_filling)
                return;
            self->m_bnbText = value;
            self->ratio(false);
        },
        maximum(false));
    m_bnb->setText(m_bnbText);
    bnbColumn->addWidget(gap(12));
    inside->addWidget(bnbSection);

    QLabel* both =
        text(s.tr("Enter either amount; the other follows the pool ratio, including the KVN deposit tax.",
                  "Введите любую сумму; вторая рассчитывается по пропорции пула с учётом налога KVN."),
             theme.bodySmall);
    inside->addWidget(both);
    QWidget* bothGap = gap(12);
    inside->addWidget(bothGap);

    QLineEdit* slippage = field(inside, slippageKey(), s.tr("Slippage · %", "Проскальзывание · %"), theme,
                                [self](const QString& value) {
                                    if (self)
                                        self->m_slippageText = value;
                                });
    slippage->setText(m_slippageText);
    inside->addWidget(gap(12));
    inside->addWidget(
        text(s.tr("3% KVN tax per pool transfer. Single-asset deposits may involve two taxable "
                  "transfers. MAX leaves 0.005 BNB for network fees.",
                  "Налог KVN — 3% за перевод через пул. При внесении одного актива возможны два "
                  "облагаемых перевода. MAX оставляет 0.005 BNB на комиссии."),
             theme.bodySmall));
    inside->addWidget(gap());
    // "&" would mark a shortcut letter on a button.
    inside->addWidget(
        button(s.tr("Review & add liquidity", "Проверить и добавить").replace(u'&', QStringLiteral("&&")),
               addKey(), action(&DexLiquidityPage::add), noPending, true));
    column->addWidget(adding);
    column->addWidget(gap());

    // The wallet's position.
    CorvanePanel* yours = panel(s.tr("Your liquidity", "Ваша ликвидность"), theme);
    QVBoxLayout* mine = yours->column();
    QLabel* unavailable =
        text(s.tr("Position unavailable. Refresh to retry.", "Позиция недоступна. Обновите данные."),
             theme.bodyMedium, positionKey());
    mine->addWidget(unavailable);
    QLabel* none = text(s.tr("No V2 position yet.", "Пока нет позиции V2."), theme.bodyMedium);
    mine->addWidget(none);
    QVBoxLayout* heldColumn = nullptr;
    QWidget* heldSection = section(&heldColumn);
    QLabel* lp = text(QString(), theme.titleMedium, lpKey());
    heldColumn->addWidget(lp);
    heldColumn->addWidget(gap(6));
    QLabel* owned = text(QString(), theme.bodyMedium, ownedKey());
    heldColumn->addWidget(owned);
    heldColumn->addWidget(gap(12));
    heldColumn->addWidget(
        text(s.tr("Estimated full withdrawal after KVN tax:", "Оценка полного вывода после налога KVN:"),
             theme.bodySmall));
    heldColumn->addWidget(gap(4));
    QLabel* net = text(QString(), theme.bodyMedium, netKey());
    heldColumn->addWidget(net);
    heldColumn->addWidget(gap(12));
    m_withdraw = field(heldColumn, withdrawKey(), s.tr("Withdraw · %", "Вывести · %"), theme,
                       [self](const QString& value) {
                           if (self)
                               self->m_withdrawText = value;
                       });
    m_withdraw->setText(m_withdrawText);
    heldColumn->addWidget(gap(8));
    auto* shares = new QHBoxLayout;
    shares->setSpacing(8);
    std::vector<QPushButton*> shareButtons;
    for (const int percent : {25, 50, 75, 100}) {
        auto* share =
            new QPushButton(percent == 100 ? QStringLiteral("MAX") : QString::number(percent) + u'%');
        share->setObjectName(shareKey(percent));
        share->setProperty("corvaneKind", QStringLiteral("text"));
        share->setCursor(Qt::PointingHandCursor);
        QObject::connect(share, &QPushButton::clicked, this, [self, percent] {
            if (!self || !self->state().idle())
                return;
            self->m_withdrawText = QString::number(percent);
            if (self->m_withdraw)
                self->m_withdraw->setText(self->m_withdrawText);
        });
        shares->addWidget(share);
        shareButtons.push_back(share);
    }
    shares->addStretch(1);
    heldColumn->addLayout(shares);
    heldColumn->addWidget(gap(12));
    heldColumn->addWidget(button(s.tr("Withdraw both assets", "Вывести оба актива"), removeKey(),
                                 action(&DexLiquidityPage::remove), noPending, true));
    mine->addWidget(heldSection);
    mine->addWidget(gap());
    mine->addWidget(
        text(s.tr("Token quantities and position value change with pool trading. Pool fees are "
                  "included in reserves. LP tokens do not earn the holder rewards of KVN held directly.",
                  "Количество токенов и стоимость позиции меняются при торговле. Комиссии пула "
                  "включены в резервы. LP-токены не получают награды за KVN, хранящийся напрямую."),
             theme.bodySmall));
    column->addWidget(yours);

    bind([self, modes, kvnSection, bnbSection, both, bothGap] {
        if (!self)
            return;
        const QString mode = self->m_mode.get();
        const bool idle = self->state().idle();
        const QString names[] = {QStringLiteral("BNB"), QStringLiteral("KVN"), QStringLiteral("Both")};
        for (std::size_t i = 0; i < modes.size(); ++i) {
            modes[i]->setChecked(names[i] == mode);
            modes[i]->setEnabled(idle);
        }
        kvnSection->setVisible(mode != QLatin1String("BNB"));
        bnbSection->setVisible(mode != QLatin1String("KVN"));
        both->setVisible(mode == QLatin1String("Both"));
        bothGap->setVisible(mode == QLatin1String("Both"));
    });
    bind([self, unavailable, none, heldSection, lp, owned, net, shareButtons] {
        if (!self)
            return;
        const std::optional<DexLpPosition> position = self->m_position.get();
        const bool idle = self->state().idle();
        unavailable->setVisible(!position);
        none->setVisible(position && position->lpBalance == 0);
        heldSection->setVisible(position && position->lpBalance != 0);
        for (QPushButton* share : shareButtons)
            share->setEnabled(idle);
        if (!position || position->lpBalance == 0)
            return;
        lp->setText(amountText(position->lpBalance, 10) + QStringLiteral(" LP"));
        owned->setText(amountText(position->ownedKvn(), 8) + QStringLiteral(" KVN\n") +
                       amountText(position->ownedBnb(), 10) + QStringLiteral(" BNB"));
        net->setText(amountText(position->netKvn(), 8) + QStringLiteral(" KVN + ") +
                     amountText(position->ownedBnb(), 10) + QStringLiteral(" BNB"));
    });
}

} // namespace qv
