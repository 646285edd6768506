#pragma once
// The history of the current wallet as rounded tiles: the three latest entries on the home tab, or every
// entry under its date headers in the full sheet. One list view paints every row through one delegate
// and builds a row only when it is shown; a tap opens the entry's details. `HistoryTopBar` is the card
// header above the short list when History is the only tab.

#include "dashboard/dashboard_view_model.h"
#include "dashboard/evm_history_notice_inputs.h"
#include "ui/new/home/assets_history/history_rows.h"

#include <qvreactive/reactive.h>

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace qv::newui {

class HomeActions;

// The rows of a history list; each row's view is made when first asked for and kept until the items
// change.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, HeightRole };

    explicit HistoryListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // `footer`: an empty row of that height after the last entry (none when 0 or no entry).
    void setItems(std::vector<ActionListItemPtr> items, bool roundFirstRow, HistoryRowContext context,
                  int footer = 0);
    bool isFooter(int row) const { return row == int(m_items.size()); }
    const std::vector<ActionListItemPtr>& items() const { return m_items; }
    const HistoryRowView& view(int row) const;
    int height(int row) const;
    // How many rows were built since the items were last set.
    int builtRows() const { return m_built; }
    // Drops the rows built so far, so each is built again, in the language of the moment, when shown.
    void forgetViews();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QModelIndex indexOfKey(const QString& key) const;

private:
    std::vector<ActionListItemPtr> m_items;
    bool m_roundFirstRow = true;
    int m_footer = 0;
    HistoryRowContext m_context;
    mutable std::vector<std::optional<HistoryRowView>> m_views;
    mutable int m_built = 0;
};

class HistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list view: a click or Return on a row taps it.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    explicit HistoryListView(QWidget* parent = nullptr);
    HistoryListModel* historyModel() const { return m_model; }
    // The row with the key, scrolled to and tapped.
    bool tapKey(const QString& key);

signals:
    void rowTapped(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    HistoryListModel* m_model;
};

struct HistorySectionOptions {
    bool shortList = true;
    bool roundFirstRow = true;
    bool openDetailsAsPage = false;
};

class HistorySection : public QWidget {
    Q_OBJECT
public:
    HistorySection(std::shared_ptr<DashboardViewModel> dashboard, std::shared_ptr<HomeActions> actions,
                   HistorySectionOptions options, QWidget* parent = nullptr);
    ~HistorySection() override;

    HistoryListView* list() const { return m_list; }
    QLabel* emptyText() const { return m_empty; }
    const std::optional<EvmHistoryNoticeInputs>& evmNotice() const { return m_evm; }
    // The notice's two actions.
    void retryEvmHistory();
    void openEvmExplorer();
    // Re-reads the items now (the reaction does it on every change).
    void refresh();

private:
    void tap(int row);
    void fitShortList();
    void placeEvmNotice();

    std::shared_ptr<DashboardViewModel> m_dashboard;
    std::shared_ptr<HomeActions> m_actions;
    HistorySectionOptions m_options;
    QWidget* m_evmPlace;
    // The notice built into the place (by its registered type) and what it was built for.
    QWidget* m_evmNotice = nullptr;
    std::optional<std::pair<EvmHistoryNoticeInputs, QString>> m_evmBuiltFor;
    QLabel* m_empty;
    QWidget* m_emptySpace;
    HistoryListView* m_list;
    std::optional<EvmHistoryNoticeInputs> m_evm;
    reactive::Disposer m_reaction;
};

class HistoryTopBar : public QAbstractButton {
    Q_OBJECT
public:
    explicit HistoryTopBar(std::function<void()> onTap, bool isEmpty = false, QWidget* parent = nullptr);
    void setEmpty(bool isEmpty);
    bool isEmpty() const { return m_empty; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_empty;
};

// The locale the history writes dates in: the settings' language.
QLocale historyLocale(const DashboardViewModel& dashboard);

} // namespace qv::newui
