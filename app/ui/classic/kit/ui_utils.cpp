#include "ui/classic/kit/ui_utils.h"

#include "core_services/one_shot.h"

#include "l10n/texts.h"
#include "settings/preferences_key.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/routing/presentation_stack.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace qv::kit {

namespace {

bool isMounted(QWidget* context) {
    return context && context->window() && context->window()->isVisible();
}

bool isInput(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w);
}

// The controls the user may still need, where they show in the window.
QList<QRect> inputAreas(const QWidget& window) {
    QList<QRect> areas;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!isInput(w) || !w->isVisible() || !w->isEnabled() ||
            w->objectName() == QLatin1String("message_bar"))
            continue;
        const QRect shown = w->visibleRegion().boundingRect();
        if (!shown.isEmpty())
            areas.append(shown.translated(w->mapTo(&window, QPoint(0, 0))));
    }
    return areas;
}

// The lowest place for a bar of the size that covers no control; the bottom when there is none.
int barTop(const QWidget& window, const QSize& size) {
    constexpr int kMargin = 50;
    constexpr int kStep = 4;
    const int bottom = std::max(kMargin, window.height() - kMargin - size.height());
    const QList<QRect> areas = inputAreas(window);
    for (int top = bottom; top >= 0; top -= kStep) {
        const QRect bar(QPoint(kMargin, top), size);
        if (std::none_of(areas.begin(), areas.end(), [&bar](const QRect& r) { return r.intersects(bar); }))
            return top;
    }
    return bottom;
}

QLabel* makeBar(const QString& text, QWidget* context, bool timed) {
    QWidget* window = context ? context->window() : nullptr;
    auto* bar = new QLabel(text, window);
    bar->setObjectName(QStringLiteral("message_bar"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setWordWrap(true);
    if (timed) {
        bar->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
        bar->setProperty("textSize", QStringLiteral("16"));
    } else {
        bar->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
        bar->setProperty("foregroundRole", colorRoleName(ColorRole::onSurface));
    }
    auto* shadow = new QGraphicsDropShadowEffect(bar);
    shadow->setColor(ThemeX::color(ColorRole::surface));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    bar->setGraphicsEffect(shadow);
    if (window) {
        // Margin of 50 on every side; the bar sits at the bottom of the window unless it would cover a
        // control there.
        const int width = std::max(0, window->width() - 100);
        bar->setFixedWidth(width);
        bar->adjustSize();
        bar->move(50, barTop(*window, QSize(width, bar->height())));
    }
    return bar;
}

QByteArray digestOf(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

QDialog* showPopUp(const std::function<QDialog*(QWidget* window)>& builder, QWidget* context,
                   bool barrierDismissible) {
    if (!isMounted(context))
        return nullptr;
    QDialog* dialog = builder(context->window());
    if (!dialog)
        return nullptr;
    dialog->setProperty("barrierDismissible", barrierDismissible);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // It belongs to the page (or layer) it is opened over.
    if (auto* layer = qobject_cast<PresentedLayer*>(dialog))
        layer->setOpenedFrom(context);
    dialog->open();
    return dialog;
}

QCoro::Task<bool> dialogAccepted(QPointer<QDialog> dialog) {
    if (!dialog)
        co_return false;
    // Kept off the coroutine frame: the connections write into it while the frame is suspended.
    const auto closed = std::make_unique<OneShot>();
    const auto result = std::make_shared<int>(QDialog::Rejected);
    OneShot* shot = closed.get();
    QObject::connect(dialog, &QDialog::finished, shot, [shot, result](int code) {
        *result = code;
        shot->fire();
    });
    QObject::connect(dialog, &QObject::destroyed, shot, [shot] { shot->fire(); });
    (void)co_await shot->wait(std::chrono::milliseconds(-1));
    co_return *result == QDialog::Accepted;
}

QLabel* showBar(QWidget* context, const QString& text, std::function<void()> onGone) {
    QLabel* bar = makeBar(text, context, true);
    bar->show();
    bar->raise();
    QPointer<QLabel> guard(bar);
    QTimer::singleShot(1000, bar, [guard, onGone = std::move(onGone)] {
        if (guard)
            guard->deleteLater();
        if (onGone)
            onGone();
    });
    return bar;
}

QLabel* createBar(const QString& text, QWidget* context) {
    return makeBar(text, context, false);
}

void ClipboardUtil::setSensitiveDataToClipboard(const QString& data, bool isSensitive) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!isSensitive) {
        clipboard->setText(data);
        return;
    }
    auto* mime = new QMimeData;
    mime->setText(data);
    // Clipboard managers that honour this hint do not keep the entry in their history.
    mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(mime);
    // Only a digest is kept for the later check, never the data itself.
    const QByteArray digest = digestOf(data);
    QTimer::singleShot(kSensitiveLifetime, clipboard, [clipboard, digest] {
        if (digestOf(clipboard->text()) == digest)
            clipboard->clear();
    });
}

void ClipboardUtil::copyToClipboard(QWidget* context, const QString& text) {
    setSensitiveDataToClipboard(text, false);
    if (isMounted(context))
        showBar(context, S::current().copied_to_clipboard());
}

Debounce::Debounce(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(delay);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (auto action = std::exchange(m_action, nullptr))
            action();
    });
}

void Debounce::run(std::function<void()> action) {
    m_action = std::move(action);
    m_timer->start();
}

void Debounce::cancel() {
    m_timer->stop();
    m_action = nullptr;
}

bool Debounce::isPending() const {
    return m_timer->isActive();
}

QStringList segmentedAddressGroups(const QString& address, WalletType walletType) {
    QString text = address;
    text.remove(QStringLiteral("bitcoincash:"));
    const int size = (walletType == WalletType::monero || walletType == WalletType::wownero ||
                      walletType == WalletType::zano)
                         ? 6
                         : 4;
    QStringList groups;
    qsizetype start = 0;
    if (text.startsWith(QStringLiteral("ltcmweb"))) {
        groups << QStringLiteral("ltcmweb");
        start = 7;
    }
    for (qsizetype i = start; i < text.size(); i += size)
        groups << text.mid(i, size);
    return groups;
}

QList<AddressRun> segmentedAddressRuns(const QString& address, WalletType walletType, bool shouldTruncate) {
    QString display = address;
    display.remove(QStringLiteral("bitcoincash:"));
    const QStringList groups = segmentedAddressGroups(address, walletType);
    const qsizetype size = (walletType == WalletType::monero || walletType == WalletType::wownero ||
                            walletType == WalletType::zano)
                               ? 6
                               : 4;
    const auto full = [&groups] {
        QList<AddressRun> runs;
        for (qsizetype i = 0; i < groups.size(); ++i)
            runs.append({groups[i] + QLatin1Char(' '), i % 2 == 1});
        return runs;
    };
    if (!shouldTruncate)
        return full();
    if (display.startsWith(QStringLiteral("ltcmweb"))) {
        return {{QStringLiteral("ltcmweb "), false},
                {display.mid(7, 4) + QLatin1Char(' '), true},
                {QStringLiteral("... "), true},
                {display.right(4), false}};
    }
    if (display.size() <= 2 * size)
        return full();
    return {{display.left(size) + QLatin1Char(' '), false},
            {display.mid(size, size) + QLatin1Char(' '), true},
            {QStringLiteral("... "), true},
            {display.right(size), false}};
}

namespace {

// An address label keeps its characters as they are whatever font its page gives it afterwards.
class AddressLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange && !(font().styleStrategy() & QFont::PreferNoShaping))
            setFont(addressFont(font()));
    }
};

} // namespace

QLabel* buildSegmentedAddress(const QString& address, WalletType walletType, QWidget* parent,
                              bool shouldTruncate) {
    auto* label = new AddressLabel(parent);
    label->setFont(addressFont(label->font()));
    label->setObjectName(QStringLiteral("segmented_address"));
    label->setWordWrap(!shouldTruncate);
    QString display = address;
    display.remove(QStringLiteral("bitcoincash:"));
    label->setAccessibleName(display);
    if (address.contains(QLatin1Char('@')) || address.startsWith(QStringLiteral("Error:"))) {
        label->setTextFormat(Qt::PlainText);
        label->setText(address);
        return label;
    }
    QColor faded = ThemeX::color(ColorRole::onSurface);
    faded.setAlpha(shouldTruncate ? 150 : 128);
    QString html;
    for (const AddressRun& run : segmentedAddressRuns(address, walletType, shouldTruncate)) {
        const QString text = run.text.toHtmlEscaped();
        html += run.faded ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(cssColor(faded), text)
                          : text;
    }
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    return label;
}

void requestReview(qvprefs::Preferences& preferences, const std::function<void()>& askForReview,
                   const QDateTime& now) {
    const QString key = PreferencesKey::lastAppReviewDate;
    QDateTime last;
    try {
        if (auto stored = preferences.getString(key))
            last = QDateTime::fromString(*stored, Qt::ISODateWithMs);
    } catch (const qvprefs::WrongTypeError&) {
        // A value of another type is no date: treated as never asked, below.
    }
    if (!last.isValid())
        last = now.addDays(-31);
    if (last.daysTo(now) <= 29)
        return;
    preferences.setString(key, now.toString(Qt::ISODateWithMs));
    if (askForReview)
        askForReview();
}

DateFormatter DateFormatter::withCurrentLocal(const QString& languageCode, bool reverse) {
    return {QLocale(languageCode),
            reverse ? QStringLiteral("HH:mm  MMMM d, yyyy") : QStringLiteral("MMMM d, yyyy, HH:mm"),
            l10n::dateSymbolsFor(languageCode)};
}

QString middleTruncate(const QString& text) {
    if (text.size() < 20)
        return text;
    return text.left(8) + QStringLiteral("...") + text.right(8);
}

QString tokenStandardFor(WalletType type) {
    switch (type) {
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::arbitrum:
    case WalletType::robinhood:
        return QStringLiteral("ERC-20");
    case WalletType::bsc:
        return QStringLiteral("BEP-20");
    case WalletType::solana:
        return QStringLiteral("SPL");
    case WalletType::tron:
        return QStringLiteral("TRC-20");
    case WalletType::none:
        return QString();
    default:
        break;
    }
    return walletTypeToDisplayName(type);
}

} // namespace qv::kit
