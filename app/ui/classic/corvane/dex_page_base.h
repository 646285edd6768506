#pragma once
// The page every DEX operation page derives from: the product theme, an app bar with the title and a
// refresh button, the progress bar, the page's error and status texts and the panel of a still pending
// transaction above the page's own body, and the panels, buttons and amount fields the body is made of.
// Every press goes through the state's one running action, so nothing starts while another action runs
// or before the first refresh ended; leaving is refused while an action runs.

#include "corvane/dex_group.h"
#include "corvane/dex_operation_state.h"

#include "ui/classic/auth/corvane_kit.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

class DexPageBase : public QWidget {
    Q_OBJECT
public:
    static QString backKey() { return QStringLiteral("dex_back"); }
    static QString titleKey() { return QStringLiteral("dex_title"); }
    static QString refreshKey() { return QStringLiteral("dex_refresh"); }
    static QString progressKey() { return QStringLiteral("dex_progress"); }
    static QString errorKey() { return QStringLiteral("dex_error"); }
    static QString noticeKey() { return QStringLiteral("dex_notice"); }
    static QString pendingKey() { return QStringLiteral("dex_pending"); }
    static QString pendingHashKey() { return QStringLiteral("dex_pending_hash"); }
    static QString checkKey() { return QStringLiteral("dex_check"); }
    static QString viewKey() { return QStringLiteral("dex_view"); }
    static QString dialogCancelKey() { return QStringLiteral("dex_dialog_cancel"); }
    static QString dialogConfirmKey() { return QStringLiteral("dex_dialog_confirm"); }

    // A DEX review: the title, the body as selectable text in a scrolling area named `bodyKey` of at most
    // `maxHeight`, and the two buttons. Long unbroken values (hashes, addresses) wrap anywhere; `asTyped`
    // draws the body's "0x" as typed. Tab goes over the body's area and the buttons, never over the
    // alert's own area around it.
    struct ReviewDialog {
        QString title, body, cancel, accept, cancelKey, acceptKey, bodyKey;
        int maxHeight = 260;
        bool asTyped = false;
    };
    static QDialog* showReviewDialog(QWidget* context, const ReviewDialog& review);
    // `text` with a zero-width break opportunity between the characters of each run longer than a line
    // could hold; the value a user copies is the text without them.
    static QString breakAnywhere(const QString& text);

    ~DexPageBase() override;

    DexOperationState& state() const { return *m_state; }
    const std::shared_ptr<DexOperationState>& sharedState() const { return m_state; }
    QString title() const { return m_title; }
    // The route's back guard: leaving is refused while an action runs.
    bool onBackRequest() const { return !m_state->busy().get(); }

protected:
    DexPageBase(std::shared_ptr<DexOperationState> state, QString title, QWidget* parent = nullptr);

    // Builds the scaffold around `body` and starts the first refresh; called once by the derived page's
    // constructor, once its own members exist.
    void start();
    // The page's own elements for a theme, bound to the state with `bind`; built again on a theme change.
    virtual void body(const CorvaneThemeData& theme, QVBoxLayout* column) = 0;

    // A product panel with its title in the large title style and a gap.
    CorvanePanel* panel(const QString& title, const CorvaneThemeData& theme) const;
    // Filled when primary, else outlined; pressable only while idle and `enabled` answers true. `enabled`
    // may read observables: the button follows them.
    QPushButton* button(const QString& label, const QString& key, std::function<QCoro::Task<void>()> action,
                        std::function<bool()> enabled = {}, bool primary = false);
    // A text button, pressable only while idle (and `enabled`), running the action through `work`.
    QPushButton* textButton(const QString& label, const QString& key,
                            std::function<QCoro::Task<void>()> action, std::function<bool()> enabled = {});
    // A one-line amount field with its label above; editable only while idle. With `onMax` it ends in a
    // "MAX" text button. The field is returned; the row is added to the column.
    QLineEdit* field(QVBoxLayout* column, const QString& key, const QString& label,
                     const CorvaneThemeData& theme, std::function<void(const QString&)> onChanged = {},
                     std::function<QCoro::Task<void>()> onMax = {});
    static QWidget* gap(int height = 16);
    QLabel* text(const QString& value, const CorvaneTextStyle& style, const QString& key = QString()) const;
    // An autorun that lives until the page is built again or destroyed.
    void bind(std::function<void()> update);
    // Runs the action through the state's `work`, guarded against failures leaving the event loop.
    void run(std::function<QCoro::Task<void>()> action);

private:
    struct Control {
        QPointer<QWidget> widget;
        std::function<bool()> enabled;
    };
    QWidget* scaffold(const CorvaneThemeData& theme);
    QCoro::Task<bool> review(QString title, QString body);

    std::shared_ptr<DexOperationState> m_state;
    QString m_title;
    std::vector<Control> m_controls;
    std::vector<reactive::Disposer> m_autoruns;
};

// A DexGroup on the page: a borderless header with the title and count in the medium title style that
// opens and closes the group, and below it, only while open, the rows the group makes, stretched to the
// full width with 8 above and 12 below.
class DexGroupTile : public QWidget {
    Q_OBJECT
public:
    DexGroupTile(DexGroup<QWidget*> group, const CorvaneThemeData& theme, QWidget* parent = nullptr);

    QPushButton* header() const { return m_header; }
    bool expanded() const { return m_group.expanded(); }
    void setExpanded(bool expanded);

private:
    void showRows();

    DexGroup<QWidget*> m_group;
    QPushButton* m_header = nullptr;
    QWidget* m_rows = nullptr;
};

} // namespace qv
