#include "ui/new/accounts/account_summaries.h"

#include "l10n/texts.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/sheet_texts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/kit_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

using kit::ColorRole;

QWidget* icon(const QString& path, int size, std::optional<QColor> tint, QWidget* parent) {
    kit::QovaImageOptions options;
    options.width = size;
    options.height = size;
    options.color = tint;
    auto* made = new kit::QovaImageWidget(path, options, parent);
    made->setFixedSize(size, size);
    return made;
}

QLabel* centred(const QString& text, const QColor& color, const QString& name, QWidget* parent) {
    QLabel* l = kitLabel(text, 14, QFont::Normal, color, name, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

QColor muted() {
    return themeColor(ColorRole::onSurfaceVariant);
}

} // namespace

QString accountNumberPrefix(const AccountListItem& account) {
    return QStringLiteral("%1. ").arg(account.id + 1);
}

QString accountShownName(const AccountListItem& account) {
    const QString label = account.label.trimmed();
    return accountNumberPrefix(account) + (label.isEmpty() ? S::current().unnamed_account() : label);
}

QString currencyIconPath(const Money& balance) {
    const auto& currency = balance.currency();
    if (!currency)
        return {};
    if (currency->iconPath() && !currency->iconPath()->isEmpty())
        return *currency->iconPath();
    return QStringLiteral("assets/new-ui/crypto_full_icons/%1.svg").arg(currency->name().toLower());
}

SummaryPanel::SummaryPanel(std::optional<QColor> border, QWidget* parent) : QFrame(parent), m_border(border) {
    setContentsMargins(14, 12, 14, 12);
}

void SummaryPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(path, roleOrSurface(ColorRole::surfaceContainer));
    if (m_border) {
        p.setPen(QPen(*m_border, 1));
        p.drawPath(path);
    }
}

AccountSummary::AccountSummary(const AccountListItem& account, QWidget* parent)
    : SummaryPanel(std::nullopt, parent), m_account(account) {
    setObjectName(key());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(icon(QStringLiteral("assets/new-ui/account.svg"), 24, muted(), this));
    m_name = kitLabel(QString(), 14, QFont::Medium, themeColor(ColorRole::onSurface),
                      QStringLiteral("account_summary_name"), this);
    m_name->setTextFormat(Qt::RichText);
    m_name->setWordWrap(true);
    showName();
    row->addWidget(m_name, 1);
}

void AccountSummary::showName() {
    const QString label = m_account.label.trimmed();
    m_name->setText(QStringLiteral("<span style=\"color:%1\">%2</span>%3")
                        .arg(themeColor(ColorRole::primary).name(),
                             accountNumberPrefix(m_account).toHtmlEscaped(),
                             (label.isEmpty() ? S::current().unnamed_account() : label).toHtmlEscaped()));
    m_name->setAccessibleName(accountShownName(m_account));
}

void AccountSummary::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        showName();
    SummaryPanel::changeEvent(event);
}

QString AccountSummary::shownText() const {
    return m_name->accessibleName();
}

AccountFundsSummary::AccountFundsSummary(const AccountListItem& account,
                                         const std::optional<QString>& fiatText, const QColor& borderColor,
                                         QWidget* parent)
    : SummaryPanel(borderColor, parent) {
    setObjectName(key());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(icon(currencyIconPath(account.balance), 32, std::nullopt, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* amount =
        kitLabel(account.balance.toStringWithSymbol(std::nullopt, false), 14, QFont::Medium,
                 themeColor(ColorRole::onSurface), QStringLiteral("account_funds_summary_amount"), this);
    texts->addWidget(amount);
    if (fiatText && !fiatText->isEmpty())
        texts->addWidget(kitLabel(*fiatText, 12, QFont::Normal, muted(),
                                  QStringLiteral("account_funds_summary_fiat"), this));
    row->addLayout(texts, 1);
}

QColor ArchiveConfirmationContent::fundedBorderColor() {
    return kit::ThemeX::currentTheme().isLight() ? QColor(0x31, 0x29, 0x38) : QColor(0xFF, 0xB8, 0x4E);
}

ArchiveConfirmationContent::ArchiveConfirmationContent(const AccountListItem& account,
                                                       const std::optional<QString>& fiatText, bool funded,
                                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(key());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor emphasis = themeColor(ColorRole::onSurface);
    // Open while the language changes, the confirmation reads the new language.
    kit::followLanguage(this, [funded] {
        const S& s = S::current();
        if (funded)
            return kit::NamedTexts{
                {QStringLiteral("archive_account_funds_title"), s.archive_account_funds_title()},
                {QStringLiteral("archive_account_move_funds"), s.archive_account_move_funds()},
                {QStringLiteral("archive_account_funded_disclaimer"), s.archive_account_funded_disclaimer()}};
        return kit::NamedTexts{
            {QStringLiteral("archive_account_empty_disclaimer"), s.archive_account_empty_disclaimer()},
            {QStringLiteral("archive_account_restore_hint"), s.archive_account_restore_hint()}};
    });
    if (funded) {
        column->addWidget(centred(S::current().archive_account_funds_title(), emphasis,
                                  QStringLiteral("archive_account_funds_title"), this));
        column->addSpacing(20);
        column->addWidget(new AccountFundsSummary(account, fiatText, fundedBorderColor(), this));
        column->addSpacing(24);
        column->addWidget(centred(S::current().archive_account_move_funds(), emphasis,
                                  QStringLiteral("archive_account_move_funds"), this));
        column->addSpacing(20);
        column->addWidget(centred(S::current().archive_account_funded_disclaimer(), muted(),
                                  QStringLiteral("archive_account_funded_disclaimer"), this));
        return;
    }
    column->addWidget(new AccountSummary(account, this));
    column->addSpacing(24);
    column->addWidget(centred(S::current().archive_account_empty_disclaimer(), emphasis,
                              QStringLiteral("archive_account_empty_disclaimer"), this));
    column->addSpacing(12);
    column->addWidget(centred(S::current().archive_account_restore_hint(), muted(),
                              QStringLiteral("archive_account_restore_hint"), this));
}

} // namespace qv::newui
