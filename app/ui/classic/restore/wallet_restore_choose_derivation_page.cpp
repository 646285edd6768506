#include "ui/classic/restore/wallet_restore_choose_derivation_page.h"

#include "app_core/exception_handler.h"
#include "core/enum_text.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/busy_spinner.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* centredText(const QString& text, const QString& key, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString DerivationCard::titleOf(const DerivationInfo& info) {
    if (info.description && !info.description->isEmpty())
        return *info.description;
    if (!info.derivationType)
        return QString();
    return enumToString(*info.derivationType).section(QLatin1Char('.'), -1);
}

DerivationCard::DerivationCard(const DerivationInfo& info, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("derivation_card"));
    setCursor(Qt::PointingHandCursor);
    setProperty("backgroundRole", QStringLiteral("surfaceContainer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(titleOf(info), this);
    title->setObjectName(QStringLiteral("derivation_card_title"));
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    if (info.derivationPath)
        m_lines.append(*info.derivationPath);
    m_lines.append(info.address);
    m_lines.append(QStringLiteral("Confirmed Balance: ") + info.balance);
    m_lines.append(QStringLiteral("Transactions: ") + QString::number(info.transactionsCount));
    for (const QString& line : m_lines) {
        auto* label = new QLabel(line, this);
        label->setObjectName(QStringLiteral("derivation_card_line"));
        label->setAlignment(Qt::AlignLeft);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(column->sizeHint().height());
}

WalletRestoreChooseDerivationPage::WalletRestoreChooseDerivationPage(
    std::shared_ptr<WalletRestoreChooseDerivationViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("wallet_restore_choose_derivation_page"));
}

QWidget* WalletRestoreChooseDerivationPage::body() {
    auto* body = new QWidget;
    m_stack = new QStackedLayout(body);
    auto* busy = new QWidget(body);
    busy->setObjectName(QStringLiteral("choose_derivation_busy"));
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new kit::BusySpinner(32, kit::ColorRole::primary, busy), 0, Qt::AlignCenter);
    m_stack->addWidget(busy);
    ExceptionHandler::runGuarded(load());
    return body;
}

QCoro::Task<> WalletRestoreChooseDerivationPage::load() {
    const QPointer<WalletRestoreChooseDerivationPage> self(this);
    const std::shared_ptr<WalletRestoreChooseDerivationViewModel> viewModel = m_viewModel;
    QList<DerivationInfo> infos;
    QString failure;
    try {
        infos = co_await viewModel->derivations();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isNull())
        showMessage(QStringLiteral("Error: ") + failure);
    else if (infos.isEmpty())
        showMessage(QStringLiteral("Error! No derivations available!"));
    else
        showList(infos);
}

void WalletRestoreChooseDerivationPage::showMessage(const QString& text) {
    QWidget* page = m_stack->parentWidget();
    m_stack->addWidget(centredText(text, QStringLiteral("choose_derivation_message"), page));
    m_stack->setCurrentIndex(m_stack->count() - 1);
}

void WalletRestoreChooseDerivationPage::showList(const QList<DerivationInfo>& infos) {
    QWidget* page = m_stack->parentWidget();
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("choose_derivation_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 16);
    for (const DerivationInfo& info : infos) {
        auto* card = new DerivationCard(info, content);
        connect(card, &QPushButton::clicked, this, [this, info] { popPageOf(this, info); });
        column->addWidget(card);
    }
    column->addStretch();
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    m_stack->setCurrentIndex(m_stack->count() - 1);
}

} // namespace qv
