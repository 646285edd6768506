#pragma once
// The searchable drill-down viewer of JSON-shaped data: one level per page, a search field, a tile per
// item, a copy of each item and of the whole page. The wallet-cache page and the QR tools page use it.

#include "dev/json_explorer_model.h"
#include "ui/classic/dev/dev_page_parts.h"

#include <QVariant>

#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv {

// How a copy reaches the clipboard and, when that fails, how a dump file is offered; tests replace them.
struct JsonCopyServices {
    // Throws when the clipboard did not take the text.
    std::function<void(const QString& text)> writeClipboard;
    // Offers the file through the save dialog; throws when that fails.
    std::function<void(QWidget* context, const QString& path)> shareFile;
    // The absolute application directory the dump goes to.
    std::function<QString()> appDirectory;
    static JsonCopyServices platform();
};

class CacheItemTile : public dev::TapRow {
    Q_OBJECT
public:
    CacheItemTile(CacheItem item, const QString& query, std::function<void()> onOpen,
                  std::function<void()> onCopy, QWidget* parent = nullptr);
    const CacheItem& item() const { return m_item; }
    bool opens() const;

private:
    CacheItem m_item;
};

class JsonExplorer : public QWidget {
    Q_OBJECT
public:
    JsonExplorer(QVariant data, JsonCopyServices services, QWidget* parent = nullptr);

    void setData(QVariant data);
    void setQuery(const QString& query);
    QLineEdit* searchField() const { return m_search; }
    const QList<CacheItem>& shownItems() const { return m_shown; }

private:
    void rebuild();
    void open(const CacheItem& item);

    QVariant m_data;
    JsonCopyServices m_services;
    QList<CacheItem> m_items;
    QList<CacheItem> m_shown;
    QString m_query;
    QLineEdit* m_search;
    QLabel* m_found;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_layout;
};

class JsonExplorerPage : public dev::DevPage {
    Q_OBJECT
public:
    JsonExplorerPage(QVariant data, QString title, JsonCopyServices services = JsonCopyServices::platform(),
                     QWidget* parent = nullptr);
    // The page's whole data as JSON on the clipboard; on failure, a private dump offered through the save
    // dialog and removed again once the dialog returns.
    void copyAll();
    JsonExplorer* explorer() const { return m_explorer; }

protected:
    QWidget* body() override;

private:
    QVariant m_data;
    JsonCopyServices m_services;
    JsonExplorer* m_explorer = nullptr;
};

} // namespace qv
