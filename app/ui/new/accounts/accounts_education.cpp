#include "ui/new/accounts/accounts_education.h"

#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/kit_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::newui {

namespace {

using kit::ColorRole;

bool lightTheme() {
    return kit::ThemeX::currentTheme().isLight();
}

QWidget* image(const QString& path, int width, int height, const QString& key) {
    kit::QovaImageOptions options;
    options.width = width;
    options.height = height;
    options.fit = kit::BoxFit::contain;
    auto* made = new kit::QovaImageWidget(path, options);
    made->setObjectName(key);
    made->setFixedSize(width, height);
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(made);
    row->addStretch();
    return box;
}

QWidget* gap(qreal height) {
    auto* g = new QWidget;
    g->setFixedHeight(qRound(height));
    return g;
}

QWidget* compactColumn(const QList<QWidget*>& children) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* child : children)
        column->addWidget(child);
    return box;
}

// The promotion's card: painted, so that its whole area takes the tap and the keyboard.
class PromoCard : public QPushButton {
public:
    PromoCard(const QString& title, QWidget* parent) : QPushButton(parent) {
        setObjectName(AccountsPromo::cardKey());
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setAccessibleName(title);
        setMinimumHeight(64);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(0);
        kit::QovaImageOptions icon;
        icon.width = 24;
        icon.height = 24;
        auto* iconWidget = new kit::QovaImageWidget(
            QStringLiteral("assets/new-ui/settings_row_icons/accounts.svg"), icon, this);
        iconWidget->setFixedSize(24, 24);
        iconWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(iconWidget);
        row->addSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* t = kitLabel(title, 14, QFont::Medium, themeColor(ColorRole::onSurface),
                             QStringLiteral("accounts_home_promo_title"), this);
        t->setWordWrap(true);
        QLabel* d = kitLabel(S::current().accounts_home_promo_description(), 12, QFont::Normal,
                             themeColor(ColorRole::onSurfaceVariant),
                             QStringLiteral("accounts_home_promo_description"), this);
        d->setWordWrap(true);
        for (QLabel* l : {t, d})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(t);
        texts->addWidget(d);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        auto* chevron = new QWidget(this);
        chevron->setFixedSize(16, 16);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
        m_chevron = chevron;
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // As tall as its wrapped texts need at its width (a button's own hint knows only its caption), so
    // that a longer translation or a taller typeface is not cut off.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return std::max(minimumHeight(), layout()->totalHeightForWidth(width));
    }
    QSize sizeHint() const override {
        const QSize hint = layout()->totalSizeHint();
        return {hint.width(), heightForWidth(hint.width())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        p.fillPath(path, roleOrSurface(ColorRole::surfaceContainer));
        p.setPen(QPen(hasKeyboardFocus(this) ? themeColor(ColorRole::primary)
                                             : themeColor(ColorRole::outlineVariant),
                      hasKeyboardFocus(this) ? 2 : 1));
        p.drawPath(path);
        KitIcon::arrowForward().paint(p, QRectF(m_chevron->geometry()), themeColor(ColorRole::primary));
    }

private:
    QWidget* m_chevron;
};

} // namespace

EducationText::EducationText(const QString& text, std::optional<QString> highlight, bool secondary,
                             bool warning, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("education_text"));
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFont(kitFont(14, QFont::Normal));
    if (warning) {
        m_color = lightTheme() ? QColor(0x31, 0x29, 0x38) : QColor(0xFF, 0xB8, 0x4E);
    } else if (secondary) {
        const QColor variant = themeColor(ColorRole::onSurfaceVariant);
        m_color = variant.isValid() ? variant : themeColor(ColorRole::onSurface);
    } else {
        m_color = themeColor(ColorRole::onSurface);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_color);
    setPalette(palette);
    const qsizetype at = highlight && !highlight->isEmpty() ? text.indexOf(*highlight) : -1;
    if (at < 0) {
        m_runs = {text};
        setTextFormat(Qt::PlainText);
        setText(text);
        return;
    }
    m_runs = {text.left(at), *highlight, text.mid(at + highlight->size())};
    setTextFormat(Qt::RichText);
    setText(m_runs[0].toHtmlEscaped() +
            QStringLiteral("<span style=\"color:%1\">").arg(highlightColor().name()) +
            m_runs[1].toHtmlEscaped() + QStringLiteral("</span>") + m_runs[2].toHtmlEscaped());
}

QColor EducationText::highlightColor() {
    return themeColor(ColorRole::primary);
}

QString AccountEducationPage::progressLabel(int current, int total) {
    return S::current().accounts_education_progress(QString::number(current), QString::number(total));
}

EducationContent AccountEducationPage::content() {
    EducationContent c;
    c.title = S::current().accounts();
    c.completionLabel = S::current().accounts_education_understand_continue();
    c.progressLabel = &AccountEducationPage::progressLabel;
    c.slides.push_back([] {
        return educationSlide(
            {new EducationText(S::current().accounts_education_organize_title()),
             image(QStringLiteral("assets/new-ui/account_education/accounts_overview.svg"), 133, 324,
                   QStringLiteral("accounts-education-overview-image")),
             new EducationText(S::current().accounts_education_organize_description(), std::nullopt, true)},
            true);
    });
    c.slides.push_back([] {
        return educationSlide(
            {image(QStringLiteral("assets/new-ui/account_education/recovery_shield.svg"), 213, 213,
                   QStringLiteral("accounts-education-recovery-image")),
             gap(25.5),
             new EducationText(S::current().accounts_education_recovery_title(), S::current().widgets_seed()),
             gap(25.5),
             new EducationText(S::current().accounts_education_recovery_description(), std::nullopt, true)},
            false);
    });
    c.slides.push_back([] {
        return educationSlide(
            {image(QStringLiteral("assets/new-ui/account_education/account_order.svg"), 309, 48,
                   QStringLiteral("accounts-education-order-image")),
             gap(51), new EducationText(S::current().accounts_education_order_title()), gap(51),
             image(QStringLiteral("assets/new-ui/account_education/ordered_account.svg"), 160, 99,
                   QStringLiteral("accounts-education-ordered-account-image")),
             gap(51),
             compactColumn({new EducationText(S::current().accounts_education_order_description(),
                                              S::current().accounts()),
                            gap(25.5),
                            new EducationText(S::current().accounts_education_order_restore_description(),
                                              std::nullopt, true)})},
            false);
    });
    c.slides.push_back([] {
        return educationSlide(
            {image(QStringLiteral("assets/new-ui/account_education/archive_warning.svg"), 232, 101,
                   QStringLiteral("accounts-education-archive-image")),
             gap(51),
             compactColumn({new EducationText(S::current().accounts_education_archive_title(), std::nullopt,
                                              false, true),
                            gap(13),
                            new EducationText(S::current().accounts_education_archive_description(),
                                              std::nullopt, true)})},
            false);
    });
    return c;
}

ModalSheet* AccountEducationPage::show(QWidget* context, std::shared_ptr<SettingsStore> settings,
                                       std::function<void()> onClosed) {
    return EducationPage::show(context, content(), std::move(settings), std::move(onClosed));
}

QString AccountsPromo::title(const QString& walletTypeName) {
    return S::current().accounts_home_promo_title(walletTypeName);
}

AccountsPromo::AccountsPromo(std::shared_ptr<SettingsStore> settings, const QString& walletTypeName,
                             std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_settings(std::move(settings)), m_onTap(std::move(onTap)),
      m_walletTypeName(walletTypeName) {
    setObjectName(key());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    auto* card = new PromoCard(title(walletTypeName), this);
    connect(card, &QPushButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    column->addWidget(card);
    auto* dismiss = new QPushButton(S::current().do_not_show_anymore(), this);
    dismiss->setObjectName(dismissKey());
    dismiss->setFlat(true);
    dismiss->setCursor(Qt::PointingHandCursor);
    dismiss->setFont(kitFont(12, QFont::Medium));
    dismiss->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 4px 8px; border: none; "
                                          "border-radius: 8px; background: transparent; }")
                               .arg(themeColor(ColorRole::primary).name()));
    SettingsStore* store = m_settings.get();
    connect(dismiss, &QPushButton::clicked, this,
            [store] { reactive::runInAction([store] { store->accountsHomePromoDismissed.set(true); }); });
    column->addWidget(dismiss, 0, Qt::AlignHCenter);
    m_autorun = reactive::autorun([this, store] { setVisible(!store->accountsHomePromoDismissed.get()); });
}

AccountsPromo::~AccountsPromo() {
    m_autorun.dispose();
}

void AccountsPromo::retranslate() {
    const QString promoTitle = title(m_walletTypeName);
    if (auto* card = findChild<QWidget*>(cardKey()))
        card->setAccessibleName(promoTitle);
    if (auto* label = findChild<QLabel*>(QStringLiteral("accounts_home_promo_title")))
        label->setText(promoTitle);
    if (auto* description = findChild<QLabel*>(QStringLiteral("accounts_home_promo_description")))
        description->setText(S::current().accounts_home_promo_description());
    if (auto* dismiss = findChild<QPushButton*>(dismissKey()))
        dismiss->setText(S::current().do_not_show_anymore());
}

void AccountsPromo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
