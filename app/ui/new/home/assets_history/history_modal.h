#pragma once
// The full history in a full-height sheet with its own navigator: every entry under date headers, the
// CSV export, and a floating Filters button that opens the filter page; its Swap row opens the page of
// swap providers. The pages keep no filter state of their own: they read and toggle the dashboard's.

#include "dashboard/dashboard_view_model.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;

namespace qv::newui {

class HistorySection;
class HomeActions;
class ModalSheet;

class HistoryModal : public QWidget {
    Q_OBJECT
public:
    HistoryModal(std::shared_ptr<DashboardViewModel> dashboard, std::shared_ptr<HomeActions> actions,
                 std::function<void()> close, QWidget* parent = nullptr);
    HistorySection* section() const { return m_section; }
    // Exports what the list shows now through the registry's CSV service and the file dialogs.
    void exportCsv();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<DashboardViewModel> m_dashboard;
    std::shared_ptr<HomeActions> m_actions;
    HistorySection* m_section;
    QWidget* m_fade;
    QAbstractButton* m_filters;
    QWidget* m_body;
};

// One check box row of the filter pages: the caption, an optional line under it, and for the Swap row a
// chevron; a tap outside the box runs `onOpen` when given.
class FilterCheckRow : public QWidget {
    Q_OBJECT
public:
    FilterCheckRow(const QString& caption, std::function<void(bool)> onChanged,
                   std::function<void()> onOpen = {}, QString iconPath = {}, QWidget* parent = nullptr);
    bool isChecked() const;
    void setChecked(bool checked);
    void setLine(const QString& text, const QColor& color);
    QString line() const;
    QColor lineColor() const;
    QAbstractButton* box() const { return m_box; }
    // As a click on the box.
    void toggle();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QAbstractButton* m_box;
    QLabel* m_line = nullptr;
    std::function<void(bool)> m_onChanged;
    std::function<void()> m_onOpen;
};

class HistoryFiltersPage : public QWidget {
    Q_OBJECT
public:
    HistoryFiltersPage(std::shared_ptr<DashboardViewModel> dashboard, QWidget* parent = nullptr);
    FilterCheckRow* row(const QString& caption) const;

private:
    void swapBoxChanged(bool on);

    std::shared_ptr<DashboardViewModel> m_dashboard;
    reactive::Disposer m_reaction;
};

class HistorySwapProvidersPage : public QWidget {
    Q_OBJECT
public:
    HistorySwapProvidersPage(std::shared_ptr<DashboardViewModel> dashboard, QWidget* parent = nullptr);
    FilterCheckRow* row(const QString& title) const;
    void selectAll(bool on);

private:
    std::shared_ptr<DashboardViewModel> m_dashboard;
    reactive::Disposer m_reaction;
};

// Every provider on when none is, every provider off when any is; else nothing (false).
bool switchAllProviders(DashboardViewModel& dashboard, bool on);

// The routes of the sheet's own pages.
inline constexpr const char* kHistoryFiltersRoute = "history_filters";
inline constexpr const char* kHistorySwapProvidersRoute = "history_swap_providers";

// Opens the full history sheet over `context`; null when it could not be shown.
ModalSheet* openHistorySheet(QWidget* context, std::shared_ptr<DashboardViewModel> dashboard,
                             std::shared_ptr<HomeActions> actions);

} // namespace qv::newui
