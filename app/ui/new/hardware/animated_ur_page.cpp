#include "ui/new/hardware/animated_ur_page.h"

#include "ui/new/hardware/language_follow.h"

#include "core/qova_exception.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/monero/monero.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/permission_handler.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_primary_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>

namespace qv::newui {

namespace {

// Where a known key goes when a key-sorted map lost its producer's order.
int orderRank(const QString& key) {
    static const QStringList kOrder{QStringLiteral("Pastelle bcur"), QStringLiteral("ColdCard bbqr"),
                                    QStringLiteral("Outputs (partial)"), QStringLiteral("Outputs (all)")};
    const int at = static_cast<int>(kOrder.indexOf(key));
    return at < 0 ? static_cast<int>(kOrder.size()) : at;
}

QrFormats restoredOrder(QrFormats sorted) {
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return orderRank(a.first) < orderRank(b.first); });
    return sorted;
}

// A tappable row: the card of the current format, an entry of the dialog, the info line.
class TapRow : public QAbstractButton {
public:
    TapRow(QWidget* parent, QColor ground, QColor border) : QAbstractButton(parent), m_ground(ground), m_border(border) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        trackKeyboardFocus(this);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(100, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(m_border.isValid() ? QPen(m_border, 1.5) : Qt::NoPen);
        p.setBrush(m_ground.isValid() ? QBrush(m_ground) : Qt::NoBrush);
        p.drawRoundedRect(box, 14, 14);
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 14, 14);
        }
    }

private:
    QColor m_ground;
    QColor m_border;
};

// Small glyphs drawn in code: a QR mark, an information circle, a chevron and a check.
class Glyph : public QWidget {
public:
    enum class Kind { qr, info, chevron, check };
    Glyph(Kind kind, int size, QColor colour, QWidget* parent) : QWidget(parent), m_kind(kind), m_colour(colour) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = width();
        switch (m_kind) {
        case Kind::qr: {
            p.setPen(QPen(m_colour, s / 12));
            p.setBrush(Qt::NoBrush);
            const qreal c = s * 0.36;
            for (const QPointF at : {QPointF(s * 0.08, s * 0.08), QPointF(s * 0.56, s * 0.08), QPointF(s * 0.08, s * 0.56)})
                p.drawRect(QRectF(at, QSizeF(c, c)));
            p.setPen(Qt::NoPen);
            p.setBrush(m_colour);
            p.drawRect(QRectF(s * 0.6, s * 0.6, s * 0.14, s * 0.14));
            p.drawRect(QRectF(s * 0.78, s * 0.78, s * 0.14, s * 0.14));
            break;
        }
        case Kind::info:
            p.setPen(QPen(m_colour, s / 12));
            p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
            p.drawLine(QPointF(s / 2, s * 0.45), QPointF(s / 2, s * 0.72));
            p.setPen(Qt::NoPen);
            p.setBrush(m_colour);
            p.drawEllipse(QPointF(s / 2, s * 0.31), s / 18, s / 18);
            break;
        case Kind::chevron:
            p.setPen(QPen(m_colour, s / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(s * 0.38, s * 0.22), QPointF(s * 0.66, s * 0.5), QPointF(s * 0.38, s * 0.78)}));
            break;
        case Kind::check:
            KitIcon::check().paint(p, QRectF(rect()), m_colour);
            break;
        }
    }

private:
    Kind m_kind;
    QColor m_colour;
};

QWidget* pastelleIcon(QWidget* parent) {
    // Tinted, so that the dark mark stays visible on a dark card.
    QWidget* icon = assetIcon(QStringLiteral("assets/images/pastelle.svg"), 28, themeColor(kit::ColorRole::onSurface), parent);
    icon->setObjectName(QStringLiteral("qr_format_pastelle_icon"));
    return icon;
}

// Name over subtitle, for the card and the dialog's entries.
QVBoxLayout* nameAndSubtitle(const QString& key, QWidget* parent, QLabel** name, QLabel** subtitle) {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    *name = kitLabel(qrFormatName(key), 15, QFont::Bold, themeColor(kit::ColorRole::onSurface),
                     QStringLiteral("qr_format_name"), parent);
    *subtitle = kitLabel(qrFormatSubtitle(key), 13, QFont::Normal, themeColor(kit::ColorRole::onSurfaceVariant),
                         QStringLiteral("qr_format_subtitle"), parent);
    texts->addWidget(*name);
    texts->addWidget(*subtitle);
    return texts;
}

QImage frameImage(const QString& frame, int side) {
    kit::QrImageOptions options;
    options.size = side;
    kit::QrImage code(frame, options);
    code.resize(side, side);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    code.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// ---- formats ----

QrFormats qrFormatsFrom(const std::any& arguments) {
    if (const auto* list = std::any_cast<QrFormats>(&arguments))
        return *list;
    if (const auto* pairs = std::any_cast<std::vector<std::pair<QString, QString>>>(&arguments)) {
        QrFormats out;
        for (const auto& [key, text] : *pairs)
            out.append({key, text});
        return out;
    }
    QrFormats sorted;
    if (const auto* map = std::any_cast<QMap<QString, QString>>(&arguments)) {
        for (auto it = map->begin(); it != map->end(); ++it)
            sorted.append({it.key(), it.value()});
    } else if (const auto* variants = std::any_cast<QVariantMap>(&arguments)) {
        for (auto it = variants->begin(); it != variants->end(); ++it)
            sorted.append({it.key(), it.value().toString()});
    }
    return restoredOrder(std::move(sorted));
}

QrFormats cleanQrFormats(const QrFormats& formats) {
    QrFormats out;
    for (const auto& [key, text] : formats) {
        if (key.isEmpty() || text.isEmpty())
            continue;
        out.append({key, text.trimmed()});
    }
    return out;
}

QString urQrType(const QrFormats& formats) {
    if (formats.isEmpty())
        return QStringLiteral("unknown");
    const QString first = formats.first().second.trimmed();
    if (first.startsWith(QStringLiteral("B$")))
        return QStringLiteral("B$");
    const QString line = first.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.section(QLatin1Char('/'), 0, 0);
}

QString qrFormatName(const QString& key) { return key.section(QLatin1Char(' '), 0, 0); }

QString qrFormatSubtitle(const QString& key) {
    const qsizetype space = key.indexOf(QLatin1Char(' '));
    return space < 0 ? key : key.mid(space + 1);
}

// ---- the animated code ----

class URQR::CodeArea : public QWidget {
public:
    explicit CodeArea(URQR* owner) : QWidget(owner), m_owner(owner) {
        setObjectName(QStringLiteral("urqr_code"));
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_owner->codeSide(), m_owner->codeSide()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_owner->paintCurrentFrame(p, rect());
    }

private:
    URQR* m_owner;
};

URQR::URQR(QrFormats formats, WalletType walletType, std::optional<HardwareWalletType> signer,
           reactive::Scheduler* scheduler, QWidget* parent)
    : QWidget(parent), m_formats(std::move(formats)), m_walletType(walletType),
      m_scheduler(scheduler ? scheduler : reactive::defaultScheduler()) {
    setObjectName(QStringLiteral("urqr"));
    // A COLDCARD reads the second format, a SeedSigner the third (each taken modulo the count).
    if (signer == HardwareWalletType::coldcard)
        m_formatIndex = 1;
    else if (signer == HardwareWalletType::seedsigner)
        m_formatIndex = 2;
    m_selected = m_formats.isEmpty() ? QStringLiteral("unknown") : m_formats.at(formatPosition()).first;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    m_code = new CodeArea(this);
    column->addWidget(m_code);
    if (m_formats.size() > 1)
        buildSwitch();
    scheduleTick();
}

URQR::~URQR() { *m_alive = false; }

int URQR::formatPosition() const {
    return m_formats.isEmpty() ? 0 : m_formatIndex % static_cast<int>(m_formats.size());
}

void URQR::selectPosition(int position) {
    if (m_formats.isEmpty())
        return;
    m_formatIndex = position;
    const QString key = m_formats.at(formatPosition()).first;
    if (key == m_selected)
        return;
    m_selected = key;
    m_images.clear();
    rebuildImages();
    updateSwitch();
    m_code->update();
}

void URQR::next() { selectPosition(m_formatIndex + 1); }

QStringList URQR::frames() const {
    for (const auto& [key, text] : m_formats)
        if (key == m_selected)
            return text.split(QLatin1Char('\n'));
    return {};
}

QString URQR::currentFrame() const {
    const QStringList all = frames();
    return all.isEmpty() ? QString() : all.at(static_cast<qsizetype>(m_counter % static_cast<std::uint64_t>(all.size())));
}

const QImage* URQR::currentImage() const {
    if (m_images.empty())
        return nullptr;
    return &m_images[static_cast<std::size_t>(m_counter % m_images.size())];
}

void URQR::paintCurrentFrame(QPainter& painter, const QRect& box) const {
    const QImage* image = currentImage();
    if (!image)
        return;
    painter.drawImage(QPoint(box.x() + (box.width() - image->width()) / 2, box.y() + (box.height() - image->height()) / 2),
                      *image);
}

void URQR::tick() {
    ++m_counter;
    m_code->update();
}

void URQR::scheduleTick() {
    if (!m_scheduler)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    m_scheduler->schedule(std::chrono::milliseconds(kTickMs), [alive, this] {
        if (!*alive)
            return;
        tick();
        scheduleTick();
    });
}

int URQR::codeSide() const {
    // 70 % of the width the page gives the code.
    const QWidget* page = parentWidget() ? parentWidget() : this;
    return std::max(120, static_cast<int>(page->width() * 0.7));
}

void URQR::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_code->setFixedHeight(codeSide());
    if (codeSide() != m_imagesSide)
        rebuildImages();
}

void URQR::rebuildImages() {
    const int side = codeSide();
    m_imagesSide = side;
    m_images.clear();
    m_imagesMade = 0;
    for (const QString& frame : frames()) {
        m_images.push_back(frameImage(frame, side));
        ++m_imagesMade;
    }
}

void URQR::buildSwitch() {
    if (m_walletType == WalletType::monero) {
        m_legacy = new NewPrimaryButton(QString(), themeColor(kit::ColorRole::primary),
                                        themeColor(kit::ColorRole::onPrimary), [this] { next(); }, this);
        m_legacy->setObjectName(QStringLiteral("urqr_next_format"));
        m_switch = m_legacy;
        layout()->addWidget(m_legacy);
        updateSwitch();
        return;
    }
    m_switch = new QWidget(this);
    m_switch->setObjectName(QStringLiteral("urqr_format_switch"));
    auto* column = new QVBoxLayout(m_switch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new Glyph(Glyph::Kind::qr, 18, themeColor(kit::ColorRole::onSurface), m_switch));
    heading->addWidget(liveText(kitLabel(S::current().qr_code_format(), 15, QFont::Bold, themeColor(kit::ColorRole::onSurface),
                                QStringLiteral("qr_code_format_heading"), m_switch), &S::qr_code_format));
    heading->addStretch(1);
    column->addLayout(heading);

    auto* card = new TapRow(m_switch, themeColor(kit::ColorRole::surfaceContainer), QColor());
    card->setObjectName(QStringLiteral("qr_format_card"));
    connect(card, &QAbstractButton::clicked, this, [this] { showFormatSelectionDialog(); });
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    m_cardIcon = pastelleIcon(card);
    row->addWidget(m_cardIcon);
    row->addLayout(nameAndSubtitle(m_selected, card, &m_cardName, &m_cardSubtitle), 1);
    row->addWidget(new Glyph(Glyph::Kind::chevron, 18, themeColor(kit::ColorRole::onSurfaceVariant), card));
    card->setMinimumHeight(row->sizeHint().height());
    column->addWidget(card);

    auto* info = new TapRow(m_switch, QColor(), QColor());
    info->setObjectName(QStringLiteral("qr_format_info"));
    connect(info, &QAbstractButton::clicked, this, [this] { showInfoSheet(); });
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(6, 6, 6, 6);
    infoRow->setSpacing(8);
    infoRow->addWidget(new Glyph(Glyph::Kind::info, 16, themeColor(kit::ColorRole::primary), info));
    infoRow->addWidget(kitLabel(tr("What's this for?"), 14, QFont::Normal, themeColor(kit::ColorRole::primary),
                                QStringLiteral("qr_format_whats_this"), info));
    infoRow->addStretch(1);
    info->setMinimumHeight(infoRow->sizeHint().height());
    column->addWidget(info);
    layout()->addWidget(m_switch);
    updateSwitch();
}

void URQR::updateSwitch() {
    if (m_legacy) {
        const int nextPosition = (formatPosition() + 1) % static_cast<int>(m_formats.size());
        m_legacy->setText(m_formats.at(nextPosition).first);
        return;
    }
    if (!m_cardName)
        return;
    const QString name = m_formats.isEmpty() ? tr("Unknown") : qrFormatName(m_selected);
    m_cardName->setText(name);
    m_cardSubtitle->setText(m_formats.isEmpty() ? QString() : qrFormatSubtitle(m_selected));
    m_cardIcon->setVisible(name.startsWith(QStringLiteral("Pastelle")));
}

void URQR::showFormatSelectionDialog() {
    if (m_formats.size() <= 1)
        return;
    QStringList keys;
    for (const auto& entry : m_formats)
        keys << entry.first;
    QPointer<URQR> self(this);
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            return new QRFormatSelectionDialog(window, keys, formatPosition(), [self](int position) {
                if (self)
                    self->selectPosition(position);
            });
        },
        this);
}

void URQR::showInfoSheet() {
    showModalSheet(this, [](ModalSheet&) -> QWidget* { return new QRFormatInfoBottomSheet; });
}

// ---- the selection dialog ----

QRFormatSelectionDialog::QRFormatSelectionDialog(QWidget* window, const QStringList& keys, int current,
                                                 std::function<void(int)> onSelect)
    : kit::ModalOverlay(window, true) {
    setObjectName(QStringLiteral("qr_format_selection_dialog"));
    m_card = new kit::AlertCard(this);
    m_card->setObjectName(QStringLiteral("qr_format_selection_card"));
    m_card->setAutoFillBackground(true);
    QPalette palette = m_card->palette();
    palette.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
    m_card->setPalette(palette);
    setPanel(m_card);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    m_title = liveText(kitLabel(S::current().choose_qr_code_format(), 18, QFont::Bold, themeColor(kit::ColorRole::onSurface),
                       QStringLiteral("qr_format_selection_title"), m_card), &S::choose_qr_code_format);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    QLabel* note = liveText(kitLabel(S::current().choose_qr_code_format_note(), 14, QFont::Normal,
                            themeColor(kit::ColorRole::onSurfaceVariant), QStringLiteral("qr_format_selection_note"),
                            m_card), &S::choose_qr_code_format_note);
    note->setWordWrap(true);
    column->addWidget(note);
    for (int i = 0; i < keys.size(); ++i) {
        const bool chosen = i == current;
        auto* entry = new TapRow(m_card, themeColor(kit::ColorRole::surfaceContainer),
                                 chosen ? themeColor(kit::ColorRole::primary) : QColor());
        entry->setObjectName(QStringLiteral("qr_format_entry_%1").arg(i));
        entry->setProperty("highlighted", chosen);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        if (keys.at(i).startsWith(QStringLiteral("Pastelle")))
            row->addWidget(pastelleIcon(entry));
        QLabel* name = nullptr;
        QLabel* subtitle = nullptr;
        row->addLayout(nameAndSubtitle(keys.at(i), entry, &name, &subtitle), 1);
        if (chosen) {
            auto* check = new Glyph(Glyph::Kind::check, 18, themeColor(kit::ColorRole::primary), entry);
            check->setObjectName(QStringLiteral("qr_format_entry_check"));
            row->addWidget(check);
        }
        entry->setMinimumHeight(row->sizeHint().height());
        QPointer<QRFormatSelectionDialog> self(this);
        connect(entry, &QAbstractButton::clicked, this, [self, onSelect, i] {
            if (!self)
                return;
            self->close();
            if (onSelect)
                onSelect(i);
        });
        column->addWidget(entry);
        m_entries.push_back(entry);
    }
    coverParent();
}

QString QRFormatSelectionDialog::titleText() const { return m_title->text(); }

QWidget* QRFormatSelectionDialog::entry(int position) const {
    return position >= 0 && position < static_cast<int>(m_entries.size()) ? m_entries[static_cast<std::size_t>(position)]
                                                                            : nullptr;
}

void QRFormatSelectionDialog::resizeEvent(QResizeEvent* event) {
    kit::ModalOverlay::resizeEvent(event);
    const int cardWidth = std::min(width() - 32, 400);
    m_card->setFixedWidth(std::max(0, cardWidth));
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

// ---- the information sheet ----

QRFormatInfoBottomSheet::QRFormatInfoBottomSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("qr_format_info_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 32);
    column->setSpacing(14);
    auto* handle = new QWidget(this);
    handle->setFixedSize(40, 4);
    handle->setAutoFillBackground(true);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, themeColor(kit::ColorRole::outlineVariant));
    handle->setPalette(palette);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    QWidget* picture = assetIcon(QStringLiteral("assets/images/urqr_icon.svg"), 72, QColor(), this);
    picture->setObjectName(QStringLiteral("qr_format_info_picture"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    const auto centred = [](QLabel* label) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        return label;
    };
    column->addWidget(centred(liveText(kitLabel(S::current().qr_code_format(), 20, QFont::Medium, themeColor(kit::ColorRole::onSurface),
                                       QStringLiteral("qr_code_format"), this), &S::qr_code_format)));
    column->addWidget(centred(liveText(kitLabel(S::current().qr_code_format_note(),
                                       15, QFont::Medium, themeColor(kit::ColorRole::onSurface),
                                       QStringLiteral("qr_code_format_note"), this), &S::qr_code_format_note)));
    column->addWidget(centred(liveText(kitLabel(S::current().qr_code_format_body(), 14, QFont::Normal,
                                                themeColor(kit::ColorRole::onSurfaceVariant),
                                                QStringLiteral("qr_code_format_body"), this),
                                       &S::qr_code_format_body)));
}

// ---- the page ----

AnimatedURPage::AnimatedURPage(AnimatedURModel model, QrFormats formats, Hooks hooks, QWidget* parent)
    : kit::BasePage(parent), m_model(std::move(model)), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("animated_ur_page"));
    // The outputs of a Monero wallet are made here, from the wallet itself.
    if (!formats.isEmpty() && formats.first().first.startsWith(QStringLiteral("export-outputs")) && m_model.wallet &&
        m_model.wallet->type() == WalletType::monero && monero()) {
        try {
            formats = monero()->exportOutputsUR(*m_model.wallet);
        } catch (const std::exception&) {
            formats.clear();
        }
    }
    m_formats = cleanQrFormats(formats);
    if (!m_hooks.scan) {
        m_hooks.scan = [](QWidget* page) -> QCoro::Task<std::optional<QString>> {
            const QPointer<QWidget> guard(page);
            Navigator* found = page ? navigatorOf(page) : nullptr;
            if (!found)
                co_return std::nullopt;
            const QPointer<Navigator> navigator(found);
            // The camera is asked for first; refused, nothing is scanned.
            auto asked = kit::PermissionHandler::checkPermission(page);
            const bool allowed = co_await std::move(asked);
            if (!allowed || !guard || !navigator)
                co_return std::nullopt;
            auto scanned = presentQRScanner(*navigator, false, false);
            co_return co_await std::move(scanned);
        };
    }
    if (!m_hooks.close)
        m_hooks.close = [](QWidget* page, bool result) { popPageOf(page, result); };
}

QWidget* AnimatedURPage::body() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(24);
    const WalletType type = m_model.wallet ? m_model.wallet->type() : WalletType::none;
    const std::optional<HardwareWalletType> signer =
        m_model.wallet ? m_model.wallet->hardwareWalletType() : std::nullopt;
    m_urqr = new URQR(m_formats, type, signer, m_hooks.scheduler, box);
    column->addWidget(m_urqr);
    column->addStretch(1);
    const QString kind = urQrType();
    if (kind == QStringLiteral("ur:xmr-txunsigned") || kind == QStringLiteral("ur:xmr-output") ||
        kind == QStringLiteral("ur:psbt") || kind == QStringLiteral("B$")) {
        m_scan = liveText(new NewPrimaryButton(S::current().scan_qr_code(), themeColor(kit::ColorRole::primary),
                                      themeColor(kit::ColorRole::onPrimary), [this] {
                                          [[maybe_unused]] auto run = continueWithAnswer();
                                      },
                                      box), &S::scan_qr_code);
        m_scan->setObjectName(QStringLiteral("animated_ur_scan"));
        column->addWidget(m_scan);
    }
    return box;
}

QCoro::Task<> AnimatedURPage::continueWithAnswer() {
    if (m_busy)
        co_return;
    m_busy = true;
    const QPointer<AnimatedURPage> self(this);
    const QString type = urQrType();
    try {
        auto handled = handleAnswer(type);
        co_await std::move(handled);
    } catch (const std::exception& error) {
        if (self)
            self->showError(QString::fromUtf8(error.what()));
    }
    if (self)
        self->m_busy = false;
}

QCoro::Task<> AnimatedURPage::handleAnswer(QString type) {
    const bool monero = type == QStringLiteral("ur:xmr-txunsigned") || type == QStringLiteral("ur:xmr-output");
    if (!monero && type != QStringLiteral("ur:psbt"))
        throw QovaException(QStringLiteral("unable to handle UR: ") + type);
    const QPointer<AnimatedURPage> self(this);
    const std::shared_ptr<WalletBase> wallet = m_model.wallet;
    const Hooks hooks = m_hooks;
    auto scanning = hooks.scan(this);
    const std::optional<QString> scanned = co_await std::move(scanning);
    if (!scanned || !self || !wallet)
        co_return;
    if (monero) {
        Monero* proxy = qv::monero();
        if (!proxy)
            throw QovaException(QStringLiteral("Monero is not available"));
        const bool done = type == QStringLiteral("ur:xmr-txunsigned") ? proxy->submitTransactionUR(*wallet, *scanned)
                                                                      : proxy->importKeyImagesUR(*wallet, *scanned);
        if (done && self)
            hooks.close(self, true);
        co_return;
    }
    Bitcoin* proxy = qv::bitcoin();
    if (!proxy)
        throw QovaException(QStringLiteral("Bitcoin is not available"));
    auto commit = proxy->commitPsbtUR(*wallet, scanned->trimmed().split(QLatin1Char('\n')));
    co_await std::move(commit);
    if (self)
        hooks.close(self, true);
}

void AnimatedURPage::showError(const QString& text) {
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            // The failure's own text stays as it came.
            auto* alert = new kit::AlertWithOneAction(
                window, [text] { return kit::AlertTexts{S::current().error(), text, {}, S::current().ok()}; }, {},
                true, QStringLiteral("animated_ur_error_ok"));
            alert->setObjectName(QStringLiteral("animated_ur_error"));
            kit::closeOnPress(alert, QStringLiteral("animated_ur_error_ok"));
            return alert;
        },
        this);
}

} // namespace qv::newui
