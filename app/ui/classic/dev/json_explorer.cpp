#include "ui/classic/dev/json_explorer.h"

#include "core/app_directory.h"
#include "core/qova_exception.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/share_util.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/page_route.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

bool isContainer(const QVariant& v) {
    return cacheEntryCount(v) > 0 || v.typeId() == QMetaType::QVariantMap ||
           v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

// The runs as rich text: matches bold on yellow at 30 %.
QString highlighted(const QString& text, const QString& query) {
    QString html;
    for (const auto& [run, match] : highlightRuns(text, query)) {
        const QString escaped = dev::breakable(run).toHtmlEscaped();
        html += match ? QStringLiteral("<b style=\"background-color: rgba(255, 235, 59, 0.3)\">") + escaped +
                            QStringLiteral("</b>")
                      : escaped;
    }
    return html;
}

QLabel* richLabel(const QString& html, bool bold, bool monospace) {
    auto* label = new QLabel(html);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    QFont font = monospace ? dev::monospaceFont() : label->font();
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

JsonCopyServices JsonCopyServices::platform() {
    JsonCopyServices services;
    services.writeClipboard = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            throw QovaException(QStringLiteral("no clipboard"));
        clipboard->setText(text);
        if (clipboard->text() != text)
            throw QovaException(QStringLiteral("the clipboard did not take the text"));
    };
    services.shareFile = [](QWidget* context, const QString& path) {
        kit::ShareUtil::shareFile(context, path, QStringLiteral("Save JSON"));
    };
    services.appDirectory = [] { return getAppDir().absolutePath(); };
    return services;
}

CacheItemTile::CacheItemTile(CacheItem item, const QString& query, std::function<void()> onOpen,
                             std::function<void()> onCopy, QWidget* parent)
    : dev::TapRow(isContainer(item.value) ? std::move(onOpen) : std::function<void()>{}, {}, parent),
      m_item(std::move(item)) {
    setObjectName(QStringLiteral("dev_json_item_") + m_item.path);
    setAccessibleName(m_item.path);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    const int kind = m_item.value.typeId();
    const QString mark = kind == QMetaType::QVariantMap ? QStringLiteral("{ }")
                         : (kind == QMetaType::QVariantList || kind == QMetaType::QStringList)
                             ? QStringLiteral("[ ]")
                             : QStringLiteral("•");
    layout->addWidget(dev::devLabel(mark), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(richLabel(highlighted(m_item.path, query), true, false));
    texts->addWidget(richLabel(highlighted(cacheValuePreview(m_item.value), query), false, true));
    layout->addLayout(texts, 1);
    auto* copy = new QToolButton;
    copy->setObjectName(QStringLiteral("dev_json_copy_") + m_item.path);
    copy->setText(QStringLiteral("Copy"));
    copy->setToolTip(QStringLiteral("Copy ") + m_item.path);
    copy->setAccessibleName(QStringLiteral("Copy ") + m_item.path);
    connect(copy, &QToolButton::clicked, this, [onCopy] {
        if (onCopy)
            onCopy();
    });
    layout->addWidget(copy);
    if (opens())
        layout->addWidget(dev::devLabel(QStringLiteral("›")));
    if (!opens())
        setCursor(Qt::ArrowCursor);
}

bool CacheItemTile::opens() const {
    return isContainer(m_item.value);
}

JsonExplorer::JsonExplorer(QVariant data, JsonCopyServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_layout(new QVBoxLayout(this)) {
    auto* field = new QHBoxLayout;
    field->addWidget(dev::devLabel(QStringLiteral("Search")));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("dev_json_search"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    field->addWidget(m_search, 1);
    m_found = dev::devLabel(QString(), dev::namedColour(QStringLiteral("grey")));
    field->addWidget(m_found);
    m_layout->addLayout(field);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
    setData(std::move(data));
}

void JsonExplorer::setData(QVariant data) {
    m_data = std::move(data);
    m_items = cacheItemsOf(m_data);
    m_search->setPlaceholderText(QStringLiteral("Search in %1 items...").arg(cacheEntryCount(m_data)));
    rebuild();
}

void JsonExplorer::setQuery(const QString& query) {
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    rebuild();
}

void JsonExplorer::rebuild() {
    m_shown = filterCacheItems(m_items, m_query);
    m_found->setText(m_query.isEmpty() ? QString() : QStringLiteral("%1 found").arg(m_shown.size()));
    if (m_list) {
        m_layout->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    if (!m_query.isEmpty() && m_shown.isEmpty()) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->addStretch();
        QLabel* mark = dev::devLabel(QStringLiteral("⊘"));
        QFont big = mark->font();
        big.setPointSize(big.pointSize() * 3);
        mark->setFont(big);
        mark->setAlignment(Qt::AlignCenter);
        layout->addWidget(mark);
        QLabel* none = dev::devLabel(QStringLiteral("No items found for \"%1\"").arg(m_query));
        none->setObjectName(QStringLiteral("dev_json_no_items"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
        layout->addStretch();
        m_list = box;
    } else {
        auto* inner = new QWidget;
        auto* layout = new QVBoxLayout(inner);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const CacheItem& item : m_shown) {
            const CacheItem copy = item;
            layout->addWidget(new CacheItemTile(
                item, m_query, [this, copy] { open(copy); },
                [this, copy] {
                    try {
                        m_services.writeClipboard(QString::fromUtf8(cacheJsonText(copy.value)));
                        if (isVisible())
                            kit::showBar(this, copy.path + QStringLiteral(" copied to clipboard"));
                    } catch (...) {
                        kit::showBar(this, QStringLiteral("Failed to copy to clipboard: ") +
                                               describeError(std::current_exception()));
                    }
                }));
        }
        layout->addStretch();
        auto* area = new QScrollArea;
        area->setObjectName(QStringLiteral("dev_json_list"));
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        dev::confine(area);
        area->setWidget(inner);
        m_list = area;
    }
    m_layout->addWidget(m_list, 1);
}

void JsonExplorer::open(const CacheItem& item) {
    Navigator* navigator = navigatorOf(this);
    if (!navigator)
        return;
    const QVariant data = item.value;
    const QString title = item.path;
    const JsonCopyServices services = m_services;
    navigator->push(handleRouteWithPlatformAwareness([data, title, services](QWidget* parent) {
        return new JsonExplorerPage(data, title, services, parent);
    }));
}

JsonExplorerPage::JsonExplorerPage(QVariant data, QString title, JsonCopyServices services, QWidget* parent)
    : dev::DevPage(std::move(title), QStringLiteral("dev_json_explorer_page"),
                   Action{QStringLiteral("dev_json_copy_all"), QStringLiteral("Copy all"),
                          QStringLiteral("Copy all to clipboard"), [this] { copyAll(); }},
                   parent),
      m_data(std::move(data)), m_services(std::move(services)) {}

QWidget* JsonExplorerPage::body() {
    m_explorer = new JsonExplorer(m_data, m_services);
    return m_explorer;
}

void JsonExplorerPage::copyAll() {
    const QByteArray json = cacheJsonText(m_data);
    try {
        m_services.writeClipboard(QString::fromUtf8(json));
        kit::showBar(this, QStringLiteral("Data copied to clipboard"));
        return;
    } catch (...) {
        kit::showBar(this, QStringLiteral("Failed to copy to clipboard: ") +
                               describeError(std::current_exception()));
    }
    QString path;
    try {
        path = writeJsonDump(m_services.appDirectory(), json);
        m_services.shareFile(this, path);
    } catch (...) {
        kit::showBar(this,
                     QStringLiteral("Failed to share file: ") + describeError(std::current_exception()));
    }
    // The dump holds the whole document in clear: it never outlives the dialog.
    if (!path.isEmpty()) {
        try {
            removeJsonDump(path);
        } catch (...) {
        }
    }
}

} // namespace qv
