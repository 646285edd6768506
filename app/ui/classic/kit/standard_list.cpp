#include "ui/classic/kit/standard_list.h"

#include "ui/classic/kit/desktop_conventions.h"

#include "core/crypto_currency.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/theme_provider.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

constexpr int kInset = 24;
constexpr int kPad = 12;
constexpr int kCardMargin = 8;
constexpr int kCardPad = 16;
constexpr int kHeaderBand = 40;
constexpr int kDotSize = 6;

TextStyle slotStyle(TextSlot slot) {
    return ThemeX::current().textStyle(slot);
}
TextStyle listRowTitleStyle(const ListRow& r) {
    return slotStyle(TextSlot::bodyMedium)
        .withSize(14)
        .withWeight(500)
        .withColor(r.titleColor.value_or(ThemeX::color(ColorRole::onSurface)));
}
TextStyle listRowValueStyle(const ListRow& r) {
    return slotStyle(TextSlot::bodyMedium)
        .withSize(16)
        .withWeight(500)
        .withColor(r.valueColor.value_or(ThemeX::color(ColorRole::onSurface)));
}
TextStyle statusTitleStyle() {
    return slotStyle(TextSlot::bodyMedium)
        .withWeight(500)
        .withColor(ThemeX::color(ColorRole::onSurfaceVariant));
}
TextStyle statusValueStyle() {
    return slotStyle(TextSlot::bodyMedium)
        .withSize(16)
        .withWeight(500)
        .withColor(ThemeX::color(ColorRole::onSurface));
}
TextStyle cardIdStyle() {
    return slotStyle(TextSlot::bodyMedium)
        .withSize(16)
        .withWeight(600)
        .withColor(ThemeX::color(ColorRole::onSurface));
}
TextStyle cardExtraStyle() {
    return slotStyle(TextSlot::bodyMedium).withSize(16).withColor(ThemeX::color(ColorRole::onSurface));
}
TextStyle cardDateStyle() {
    return slotStyle(TextSlot::bodySmall).withColor(ThemeX::color(ColorRole::onSurface));
}
TextStyle cardPairStyle() {
    return slotStyle(TextSlot::bodyLarge)
        .withSize(24)
        .withWeight(700)
        .withColor(ThemeX::color(ColorRole::onSurface));
}

bool hasExtraId(const TradeDetailsStandardListCard& c) {
    return c.extraId && !c.extraId->isEmpty();
}

int pillHeight() {
    return std::max(listpaint::lineHeight(statusValueStyle()), kDotSize) + 12;
}

// Whether a separator goes between two neighbouring kept rows.
bool separatorBetween(const StandardListItem& a, const StandardListItem& b) {
    switch (kindOf(a)) {
    case StandardListItemKind::statusRow:
    case StandardListItemKind::tradeCard:
    case StandardListItemKind::separator:
    case StandardListItemKind::sectionHeader:
        return false;
    default:
        break;
    }
    const auto next = kindOf(b);
    return next != StandardListItemKind::separator && next != StandardListItemKind::sectionHeader;
}

} // namespace

namespace listpaint {

int lineHeight(const TextStyle& s) {
    static QHash<QString, int> cache;
    const QFont font = s.font();
    const QString key = font.key();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const int h = QFontMetrics(font).height();
    cache.insert(key, h);
    return h;
}

void text(QPainter& p, const QRect& rect, const TextStyle& s, const QString& t, int flags) {
    p.save();
    p.setFont(s.font());
    p.setPen(s.color);
    const QString shown =
        (flags & Qt::TextWordWrap) ? t : QFontMetrics(p.font()).elidedText(t, Qt::ElideRight, rect.width());
    p.drawText(rect, flags, shown);
    p.restore();
}

void chevron(QPainter& p, const QRectF& r, const QColor& color, Qt::ArrowType direction) {
    const qreal s = std::min(r.width(), r.height()) / 2.0;
    const QPointF c = r.center();
    QPainterPath path;
    switch (direction) {
    case Qt::DownArrow:
        path.moveTo(c + QPointF(-s * 0.6, -s * 0.3));
        path.lineTo(c + QPointF(0, s * 0.3));
        path.lineTo(c + QPointF(s * 0.6, -s * 0.3));
        break;
    case Qt::UpArrow:
        path.moveTo(c + QPointF(-s * 0.6, s * 0.3));
        path.lineTo(c + QPointF(0, -s * 0.3));
        path.lineTo(c + QPointF(s * 0.6, s * 0.3));
        break;
    default:
        path.moveTo(c + QPointF(-s * 0.3, -s * 0.6));
        path.lineTo(c + QPointF(s * 0.3, 0));
        path.lineTo(c + QPointF(-s * 0.3, s * 0.6));
        break;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, std::max<qreal>(1.5, s / 4), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void checkMark(QPainter& p, const QRectF& r, const QColor& color) {
    const qreal s = std::min(r.width(), r.height());
    const QPointF o = r.center() - QPointF(s / 2, s / 2);
    QPainterPath path;
    path.moveTo(o + QPointF(s * 0.2, s * 0.52));
    path.lineTo(o + QPointF(s * 0.42, s * 0.72));
    path.lineTo(o + QPointF(s * 0.8, s * 0.3));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, std::max<qreal>(1.5, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void squareCheckbox(QPainter& p, const QRectF& r, bool checked, bool gradientBackground,
                    const QColor& borderColor, const QColor& checkColor) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (checked && gradientBackground) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        QColor end = ThemeX::color(ColorRole::primary);
        end.setAlphaF(0.7);
        g.setColorAt(0, ThemeX::color(ColorRole::primary));
        g.setColorAt(1, end);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r, 8, 8);
    } else {
        p.setPen(QPen(borderColor, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
    }
    p.restore();
    if (checked)
        checkMark(p, QRectF(r.center() - QPointF(10, 10), QSizeF(20, 20)), checkColor);
}

} // namespace listpaint

StandardListItemKind kindOf(const StandardListItem& item) {
    return static_cast<StandardListItemKind>(item.index());
}

QString keyOf(const StandardListItem& item) {
    return std::visit(
        [](const auto& v) -> QString {
            if constexpr (requires { v.key; })
                return v.key;
            else
                return QString();
        },
        item);
}

QColor statusDotColor(const QString& status) {
    const QString s = status.toLower();
    if (s == QLatin1String("action required"))
        return ThemeX::color(ColorRole::surfaceContainer);
    static const QStringList done = {QStringLiteral("created"), QStringLiteral("finished"),
                                     QStringLiteral("success"), QStringLiteral("complete"),
                                     QStringLiteral("completed")};
    if (done.contains(s))
        return QColor::fromRgba(0xFF12A439);
    return ThemeX::color(ColorRole::errorContainer);
}

QLabel* styledLabel(const QString& text, const TextStyle& s, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(s.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, s.color);
    label->setPalette(pal);
    return label;
}

// ---- model ----

void StandardListModel::setRows(QList<StandardListItem> rows) {
    beginResetModel();
    m_kept = std::move(rows);
    m_shown.clear();
    m_shown.reserve(m_kept.size() * 2);
    for (int i = 0; i < m_kept.size(); ++i) {
        m_shown.append(Shown{m_kept[i], i});
        if (i + 1 < m_kept.size() && separatorBetween(m_kept[i], m_kept[i + 1]))
            m_shown.append(Shown{StandardListSeparator{}, -1});
    }
    endResetModel();
}

int StandardListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant StandardListModel::data(const QModelIndex& index, int r) const {
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Shown& s = m_shown[index.row()];
    switch (r) {
    case KeyRole:
        return keyOf(s.item);
    case KindRole:
        return static_cast<int>(kindOf(s.item));
    case KeptIndexRole:
        return s.kept;
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
        return std::visit(
            [](const auto& v) -> QString {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, ListRow> || std::is_same_v<V, StandardListStatusRow>)
                    return v.title + QLatin1Char(' ') + v.value;
                else if constexpr (std::is_same_v<V, TradeDetailsStandardListCard>)
                    return v.id;
                else
                    return QString();
            },
            s.item);
    default:
        return {};
    }
}

QModelIndex StandardListModel::indexOfKey(const QString& key) const {
    if (key.isEmpty())
        return {};
    for (int i = 0; i < m_shown.size(); ++i) {
        if (keyOf(m_shown[i].item) == key)
            return index(i);
    }
    return {};
}

// ---- delegate ----

int StandardListDelegate::heightOf(const StandardListItem& item) {
    return std::visit(
        [](const auto& v) -> int {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, StandardListSeparator>)
                return v.insets.top() + v.height + v.insets.bottom();
            else if constexpr (std::is_same_v<V, SectionHeaderListRow>)
                return 1 + kHeaderBand;
            else if constexpr (std::is_same_v<V, ListRow>)
                return kPad + listpaint::lineHeight(listRowTitleStyle(v)) + kPad +
                       listpaint::lineHeight(listRowValueStyle(v)) + kPad;
            else if constexpr (std::is_same_v<V, StandardListStatusRow>)
                return kPad + listpaint::lineHeight(statusTitleStyle()) + kPad + pillHeight() + kPad;
            else if constexpr (std::is_same_v<V, TradeDetailsStandardListCard>)
                return 2 * kCardMargin + 2 * kCardPad + listpaint::lineHeight(cardIdStyle()) + 8 +
                       (hasExtraId(v) ? listpaint::lineHeight(cardExtraStyle()) : 0) +
                       listpaint::lineHeight(cardDateStyle()) + 35 + listpaint::lineHeight(cardPairStyle());
            else
                return 56;
        },
        item);
}

void StandardListDelegate::paintItem(QPainter& p, const QRect& rect, const StandardListItem& item) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, SectionHeaderListRow>) {
                p.fillRect(QRect(rect.left(), rect.top() + 1, rect.width(), kHeaderBand),
                           ThemeX::color(ColorRole::surface));
            } else if constexpr (std::is_same_v<V, ListRow>) {
                p.fillRect(rect, ThemeX::color(ColorRole::surface));
                const TextStyle t = listRowTitleStyle(v);
                const TextStyle val = listRowValueStyle(v);
                const int w = rect.width() - 2 * kInset;
                int y = rect.top() + kPad;
                listpaint::text(p, QRect(rect.left() + kInset, y, w, listpaint::lineHeight(t)), t, v.title);
                y += listpaint::lineHeight(t) + kPad;
                listpaint::text(p, QRect(rect.left() + kInset, y, w, listpaint::lineHeight(val)), val,
                                v.value);
            } else if constexpr (std::is_same_v<V, StandardListStatusRow>) {
                p.fillRect(rect, ThemeX::color(ColorRole::surface));
                const TextStyle t = statusTitleStyle();
                const TextStyle val = statusValueStyle();
                int y = rect.top() + kPad;
                listpaint::text(
                    p, QRect(rect.left() + kInset, y, rect.width() - 2 * kInset, listpaint::lineHeight(t)), t,
                    v.title);
                y += listpaint::lineHeight(t) + kPad;
                const int textW = QFontMetrics(val.font()).horizontalAdvance(v.value);
                const int pillW = std::min(rect.width() - 2 * kInset, 12 + kDotSize + 5 + textW + 2 + 12);
                const QRect pill(rect.left() + kInset, y, pillW, pillHeight());
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(ThemeX::color(ColorRole::surfaceContainerHighest));
                p.drawRoundedRect(pill, 30, 30);
                p.setBrush(statusDotColor(v.status.value_or(v.value)));
                p.drawEllipse(QRect(pill.left() + 12, pill.center().y() - kDotSize / 2, kDotSize, kDotSize));
                p.restore();
                listpaint::text(p, pill.adjusted(12 + kDotSize + 5, 0, -12, 0), val, v.value);
            } else if constexpr (std::is_same_v<V, TradeDetailsStandardListCard>) {
                const QRect card = rect.adjusted(kInset, kCardMargin, -kInset, -kCardMargin);
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(ThemeX::color(ColorRole::surfaceContainerHighest));
                p.drawRoundedRect(card, 15, 15);
                p.restore();
                const QRect inner = card.adjusted(kCardPad, kCardPad, -kCardPad, -kCardPad);
                int y = inner.top();
                auto line = [&](const TextStyle& s, const QString& text, int gapAfter) {
                    const int h = listpaint::lineHeight(s);
                    listpaint::text(p, QRect(inner.left(), y, inner.width(), h), s, text);
                    y += h + gapAfter;
                };
                line(cardIdStyle(), v.id, 8);
                if (hasExtraId(v))
                    line(cardExtraStyle(), *v.extraId, 0);
                line(cardDateStyle(), v.createdAt, 35);
                line(cardPairStyle(), v.pair, 0);
            }
        },
        item);
}

void StandardListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const auto* model = qobject_cast<const StandardListModel*>(index.model());
    if (!model)
        return;
    paintItem(*painter, option.rect, model->shownItem(index.row()));
}

QSize StandardListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const StandardListModel*>(index.model());
    if (!model)
        return {};
    return QSize(option.rect.width(), heightOf(model->shownItem(index.row())));
}

// ---- the list ----

SectionStandardList::SectionStandardList(RowCount rowCount, RowBuilder rowBuilder, QWidget* parent)
    : QListView(parent), m_rowCount(std::move(rowCount)), m_rowBuilder(std::move(rowBuilder)),
      m_model(new StandardListModel(this)) {
    setObjectName(QStringLiteral("section_standard_list"));
    setModel(m_model);
    setItemDelegate(new StandardListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto& item = m_model->shownItem(index.row());
        if (const auto* card = std::get_if<TradeDetailsStandardListCard>(&item); card && card->onTap)
            card->onTap(this);
    });
    build();
}

QList<StandardListItem> SectionStandardList::transform() const {
    QList<StandardListItem> rows;
    const int count = m_rowCount ? m_rowCount(0) : 0;
    rows.reserve(count + 1);
    for (int j = 0; j < count; ++j)
        rows.append(m_rowBuilder(0, j));
    rows.append(StandardListSeparator{});
    return rows;
}

void SectionStandardList::build() {
    m_model->setRows({});
    m_model->setRows(transform());
    attachRowWidgets();
}

void SectionStandardList::attachRowWidgets() {
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const StandardListItem& item = m_model->shownItem(i);
        QWidget* widget = nullptr;
        if (const auto* own = std::get_if<StandardListWidgetRow>(&item); own && own->build) {
            widget = own->build(viewport());
        } else if (const auto* row = std::get_if<ListRow>(&item); row && (row->image || row->textWidget)) {
            widget = new ListRowWidget(*row, viewport());
        }
        if (!widget)
            continue;
        if (!keyOf(item).isEmpty())
            widget->setObjectName(keyOf(item));
        setIndexWidget(m_model->index(i), widget);
    }
    doItemsLayout();
}

QWidget* SectionStandardList::rowWidget(int shownRow) const {
    return indexWidget(m_model->index(shownRow));
}

// ---- dividers ----

SectionDivider::SectionDivider(QMargins margin, QWidget* parent) : QWidget(parent), m_margin(margin) {
    setObjectName(QStringLiteral("section_divider"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1 + margin.top() + margin.bottom());
}

QSize SectionDivider::sizeHint() const {
    return QSize(m_margin.left() + m_margin.right() + 1, 1 + m_margin.top() + m_margin.bottom());
}

void SectionDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor line = ThemeX::color(ColorRole::outlineVariant);
    if (!line.isValid())
        line = ThemeX::color(ColorRole::onBackground);
    line.setAlphaF(line.alphaF() * 0.5);
    p.fillRect(rect().marginsRemoved(m_margin), line);
}

// ---- settings row ----

StandardListRow::StandardListRow(QString title, std::function<void(QWidget*)> onTap, QWidget* parent)
    : QPushButton(parent), m_title(std::move(title)), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("standard_list_row"));
    // The title is drawn by a label inside, so the button has no text of its own to be announced by.
    setAccessibleName(m_title);
    setFlat(true);
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton#standard_list_row { border: none; border-radius: 10px; }"));
    setFocusFrame(this, ColorRole::surface, {10, false});
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap(this);
    });
}

void StandardListRow::setTitle(const QString& title) {
    m_title = title;
    setAccessibleName(m_title);
    if (auto* label = findChild<QLabel*>(QStringLiteral("standard_list_row_title")))
        label->setText(m_title);
}

void StandardListRow::showEvent(QShowEvent* event) {
    ensureBuilt();
    QPushButton::showEvent(event);
}

void StandardListRow::ensureBuilt() {
    if (m_built)
        return;
    m_built = true;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    QWidget* leading = buildLeading(this);
    if (leading)
        row->addWidget(leading);
    row->addWidget(buildCenter(this, leading != nullptr), 1);
    if (QWidget* trailing = buildTrailing(this))
        row->addWidget(trailing);
}

QWidget* StandardListRow::buildLeading(QWidget*) {
    return nullptr;
}

QWidget* StandardListRow::buildCenter(QWidget*, bool hasLeading) {
    auto* label = new QLabel(m_title);
    label->setObjectName(QStringLiteral("standard_list_row_title"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(slotStyle(TextSlot::bodyMedium).withWeight(400).font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, titleColor(this));
    label->setPalette(pal);
    label->setContentsMargins(hasLeading ? 10 : 0, 0, 0, 0);
    return label;
}

QWidget* StandardListRow::buildTrailing(QWidget*) {
    return nullptr;
}

QColor StandardListRow::titleColor(QWidget*) const {
    return ThemeX::color(ColorRole::onSurface);
}

// ---- label/value row as a widget ----

ListRowWidget::ListRowWidget(ListRow row, QWidget* parent) : QFrame(parent) {
    setObjectName(row.key.isEmpty() ? QStringLiteral("list_row") : row.key);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::color(ColorRole::surface));
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kPad, kInset, kPad);
    column->setSpacing(kPad);
    column->addWidget(styledLabel(row.title, listRowTitleStyle(row), QStringLiteral("list_row_title"), this));
    auto* line = new QHBoxLayout;
    line->setSpacing(24);
    if (row.textWidget) {
        line->addWidget(row.textWidget(this), 1);
    } else {
        m_value = styledLabel(row.value, listRowValueStyle(row), QStringLiteral("list_row_value"), this);
        m_value->setWordWrap(true);
        m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(m_value, 1);
    }
    if (row.image)
        line->addWidget(row.image(this));
    column->addLayout(line);
}

void ListRowWidget::setValue(const QString& value) {
    if (m_value)
        m_value->setText(value);
}

QString ListRowWidget::value() const {
    return m_value ? m_value->text() : QString();
}

// ---- expandable list ----

StandardExpandableList::StandardExpandableList(const QString& title, const QStringList& expandableItems,
                                               QWidget* parent)
    : QFrame(parent), m_header(new QPushButton(this)), m_body(new QWidget(this)) {
    setObjectName(QStringLiteral("standard_expandable_list"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::color(ColorRole::surface));
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header->setObjectName(QStringLiteral("standard_expandable_list_header"));
    m_header->setFlat(true);
    m_header->setText(title);
    m_header->setFont(slotStyle(TextSlot::bodyMedium).withWeight(500).font());
    m_header->setStyleSheet(QStringLiteral("text-align: left; border: none; padding: 12px 24px;"));
    column->addWidget(m_header);
    auto* items = new QVBoxLayout(m_body);
    items->setContentsMargins(kInset, 0, kInset, kPad);
    const TextStyle itemStyle = slotStyle(TextSlot::bodyMedium)
                                    .withSize(16)
                                    .withWeight(500)
                                    .withColor(ThemeX::color(ColorRole::primary));
    for (const QString& text : expandableItems)
        items->addWidget(
            styledLabel(text, itemStyle, QStringLiteral("standard_expandable_list_item"), m_body));
    column->addWidget(m_body);
    m_body->setVisible(false);
    connect(m_header, &QPushButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

bool StandardExpandableList::isExpanded() const {
    return !m_body->isHidden();
}

void StandardExpandableList::setExpanded(bool expanded) {
    m_body->setVisible(expanded);
}

// ---- recipient network row ----

RecipientNetworkListRow::RecipientNetworkListRow(RecipientNetworkItem network,
                                                 std::optional<QString> iconPath,
                                                 std::optional<QString> subtitle, std::function<void()> onTap,
                                                 QWidget* parent)
    : QPushButton(parent), m_iconPath(iconPath.value_or(network.iconPath)),
      m_tinted(isMonochromeSymbolIcon(m_iconPath)) {
    setObjectName(QStringLiteral("recipient_network_list_row"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    setFocusFrame(this, ColorRole::surface);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 14, 12, 14);
    row->setSpacing(12);
    ImageUtil::Options options;
    options.width = 24;
    options.height = 24;
    if (m_tinted)
        options.svgImageColor = ColorRole::primary;
    QWidget* icon = ImageUtil::getImageFromPath(m_iconPath, options, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    TextStyle nameStyle =
        slotStyle(TextSlot::bodyMedium).withWeight(400).withColor(ThemeX::color(ColorRole::onSurface));
    nameStyle.letterSpacing = -0.07;
    texts->addWidget(styledLabel(network.name, nameStyle, QStringLiteral("recipient_network_name"), this));
    if (subtitle) {
        TextStyle sub =
            slotStyle(TextSlot::bodySmall).withSize(12).withColor(ThemeX::color(ColorRole::onSurfaceVariant));
        sub.letterSpacing = -0.06;
        texts->addWidget(styledLabel(*subtitle, sub, QStringLiteral("recipient_network_subtitle"), this));
    }
    row->addLayout(texts, 1);
    for (QLabel* label : findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* chevron = new QLabel(this);
    chevron->setFixedSize(16, 16);
    QPixmap pm(16 * devicePixelRatio(), 16 * devicePixelRatio());
    pm.setDevicePixelRatio(devicePixelRatio());
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        listpaint::chevron(p, QRectF(0, 0, 16, 16), ThemeX::color(ColorRole::onSurface), Qt::RightArrow);
    }
    chevron->setPixmap(pm);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    // A button sizes itself by its own text; the row is as tall as what it lays out.
    setMinimumHeight(row->sizeHint().height());
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

} // namespace qv::kit
