#include "ui/classic/dev/dev_preferences_pages.h"

#include "app_core/exception_handler.h"
#include "core/qova_exception.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

using dev::devButton;
using dev::devLabel;
using dev::namedColour;

QColor kindColour(PreferenceType type) {
    switch (type) {
    case PreferenceType::intType:
        return namedColour(QStringLiteral("green"));
    case PreferenceType::doubleType:
        return namedColour(QStringLiteral("yellow"));
    case PreferenceType::boolType:
        return namedColour(QStringLiteral("blue"));
    case PreferenceType::listString:
        return namedColour(QStringLiteral("purple"));
    default:
        return {};
    }
}

QScrollArea* column(const QList<QWidget*>& rows, const QString& key) {
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(12, 8, 12, 8);
    for (QWidget* row : rows)
        layout->addWidget(row);
    layout->addStretch();
    auto* area = new QScrollArea;
    area->setObjectName(key);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    dev::confine(area);
    area->setWidget(inner);
    return area;
}

QWidget* keyRow(const QString& key, const QString& title, const QString& subtitle, const QColor& titleColour,
                std::function<void()> onTap, std::function<void()> onLongPress = {}) {
    auto* row = new dev::TapRow(std::move(onTap), std::move(onLongPress));
    row->setObjectName(key);
    row->setAccessibleName(title);
    row->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(row);
    layout->addWidget(devLabel(title, titleColour, true));
    layout->addWidget(devLabel(subtitle, namedColour(QStringLiteral("grey"))));
    return row;
}

// A card of the kit's alert backdrop holding a form.
QDialog* formDialog(QWidget* window, const QString& key, const QString& title, QWidget* form,
                    const QList<QWidget*>& buttons) {
    auto* panel = new QFrame;
    panel->setObjectName(key + QStringLiteral("_card"));
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(devLabel(title, {}, true));
    layout->addWidget(form);
    auto* row = new QHBoxLayout;
    for (QWidget* button : buttons)
        row->addWidget(button);
    layout->addLayout(row);
    auto* dialog = new kit::AlertBackground(window, panel, false);
    dialog->setObjectName(key);
    return dialog;
}

// The list editor's working copy: items with a delete button each, drag to reorder, a field and add.
class ListEditor : public QWidget {
public:
    explicit ListEditor(QStringList items) {
        auto* layout = new QVBoxLayout(this);
        m_list = new QListWidget;
        m_list->setObjectName(QStringLiteral("dev_preferences_list_items"));
        m_list->setDragDropMode(QAbstractItemView::InternalMove);
        m_list->setFixedHeight(160);
        layout->addWidget(m_list);
        for (const QString& item : items)
            append(item);
        auto* row = new QHBoxLayout;
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("dev_preferences_list_new_item"));
        m_field->setPlaceholderText(QStringLiteral("New item"));
        row->addWidget(m_field, 1);
        auto* add = new QToolButton;
        add->setObjectName(QStringLiteral("dev_preferences_list_add"));
        add->setText(QStringLiteral("+"));
        add->setToolTip(QStringLiteral("Add"));
        add->setAccessibleName(QStringLiteral("Add"));
        connect(add, &QToolButton::clicked, this, [this] {
            if (m_field->text().isEmpty())
                return;
            append(m_field->text());
            m_field->clear();
        });
        row->addWidget(add);
        layout->addLayout(row);
    }
    QStringList items() const {
        QStringList all;
        for (int i = 0; i < m_list->count(); ++i)
            all.append(m_list->item(i)->data(Qt::UserRole).toString());
        return all;
    }

private:
    void append(const QString& text) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, text);
        auto* cell = new QWidget;
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(devLabel(text), 1);
        auto* remove = new QToolButton;
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Delete ") + text);
        remove->setAccessibleName(QStringLiteral("Delete ") + text);
        connect(remove, &QToolButton::clicked, this,
                [this, item] { delete m_list->takeItem(m_list->row(item)); });
        layout->addWidget(remove);
        item->setSizeHint(cell->sizeHint());
        m_list->setItemWidget(item, cell);
    }

    QListWidget* m_list;
    QLineEdit* m_field;
};

} // namespace

// ---- preferences ----

DevSharedPreferencesPage::DevSharedPreferencesPage(std::shared_ptr<DevSharedPreferences> viewModel,
                                                   QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] shared preferences"), QStringLiteral("dev_shared_preferences_page"),
                   Action{QStringLiteral("dev_shared_preferences_add"), QStringLiteral("+"),
                          QStringLiteral("Create Preference"), [this] { openCreateDialog(); }},
                   parent),
      m_viewModel(std::move(viewModel)) {}

QWidget* DevSharedPreferencesPage::body() {
    DevSharedPreferences* vm = m_viewModel.get();
    return new dev::ObservedBody([this, vm]() -> QWidget* {
        if (!vm->sharedPreferences.get())
            return dev::centredMessage(QStringLiteral("No shared preferences found"),
                                       QStringLiteral("dev_shared_preferences_empty"));
        QList<QWidget*> rows;
        for (const QString& key : vm->keys.get()) {
            const PreferenceType type = vm->getPreferenceType(key);
            const QVariant value = vm->valueOf(key);
            rows.append(keyRow(
                QStringLiteral("dev_shared_preferences_row_") + key, key, preferenceValueLine(type, value),
                kindColour(type),
                [this, key, value] {
                    dev::copyWithNotice(this, key + QStringLiteral(": ") + preferenceValueText(value));
                },
                [this, key] { openEditDialog(key); }));
        }
        return column(rows, QStringLiteral("dev_shared_preferences_list"));
    });
}

void DevSharedPreferencesPage::openCreateDialog() {
    std::shared_ptr<DevSharedPreferences> vm = m_viewModel;
    QPointer<DevSharedPreferencesPage> self(this);
    m_dialog = kit::showPopUp(
        [vm, self](QWidget* window) -> QDialog* {
            auto* form = new QWidget;
            auto* layout = new QVBoxLayout(form);
            auto* key = new QLineEdit;
            key->setObjectName(QStringLiteral("dev_create_preference_key"));
            key->setPlaceholderText(QStringLiteral("Preference Key"));
            layout->addWidget(key);
            layout->addWidget(devLabel(QStringLiteral("Type")));
            auto* kind = new QComboBox;
            kind->setObjectName(QStringLiteral("dev_create_preference_type"));
            kind->setAccessibleName(QStringLiteral("Type"));
            for (const PreferenceKindChoice& choice : kPreferenceKindChoices)
                kind->addItem(QString::fromLatin1(choice.label), enumPosition(choice.type));
            layout->addWidget(kind);
            auto* holder = new QPointer<QDialog>;
            QWidget* cancel =
                devButton(QStringLiteral("Cancel"), QStringLiteral("dev_create_preference_cancel"), [holder] {
                    if (*holder)
                        (*holder)->reject();
                });
            QWidget* create = devButton(
                QStringLiteral("Create"), QStringLiteral("dev_create_preference_create"),
                [vm, self, key, kind, holder] {
                    if (key->text().isEmpty()) {
                        kit::showBar(*holder, QStringLiteral("Key cannot be empty"));
                        return;
                    }
                    const PreferenceType type =
                        *enumFromPosition<PreferenceType>(kind->currentData().toInt());
                    ExceptionHandler::runGuarded(vm->set(key->text(), type, defaultPreferenceValue(type)));
                    if (*holder)
                        (*holder)->accept();
                });
            QDialog* dialog = formDialog(window, QStringLiteral("dev_create_preference_dialog"),
                                         QStringLiteral("Create Preference"), form, {cancel, create});
            *holder = dialog;
            QObject::connect(dialog, &QObject::destroyed, [holder] { delete holder; });
            return dialog;
        },
        this);
}

void DevSharedPreferencesPage::openEditDialog(const QString& key) {
    std::shared_ptr<DevSharedPreferences> vm = m_viewModel;
    QPointer<DevSharedPreferencesPage> self(this);
    const PreferenceType type = vm->getPreferenceType(key);
    const QVariant value = vm->valueOf(key);
    m_dialog = kit::showPopUp(
        [vm, self, key, type, value](QWidget* window) -> QDialog* {
            auto* form = new QWidget;
            auto* layout = new QVBoxLayout(form);
            QLineEdit* line = nullptr;
            QPlainTextEdit* text = nullptr;
            QCheckBox* check = nullptr;
            ListEditor* list = nullptr;
            switch (type) {
            case PreferenceType::string:
                text = new QPlainTextEdit(value.toString());
                text->setObjectName(QStringLiteral("dev_edit_preference_value"));
                text->setPlaceholderText(QStringLiteral("String value"));
                text->setTabChangesFocus(true);
                layout->addWidget(text);
                break;
            case PreferenceType::intType:
            case PreferenceType::doubleType:
                line = new QLineEdit(preferenceValueText(value));
                line->setObjectName(QStringLiteral("dev_edit_preference_value"));
                if (type == PreferenceType::intType) {
                    line->setPlaceholderText(QStringLiteral("Integer value"));
                    line->setValidator(
                        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*$")), line));
                } else {
                    line->setPlaceholderText(QStringLiteral("Double value"));
                    line->setValidator(new QRegularExpressionValidator(
                        QRegularExpression(QStringLiteral("^\\d*\\.?\\d*$")), line));
                }
                layout->addWidget(line);
                break;
            case PreferenceType::boolType:
                check = new QCheckBox(QStringLiteral("Value"));
                check->setObjectName(QStringLiteral("dev_edit_preference_value"));
                check->setChecked(value.toBool());
                layout->addWidget(check);
                break;
            case PreferenceType::listString:
                list = new ListEditor(value.toStringList());
                layout->addWidget(list);
                break;
            case PreferenceType::unknown:
                layout->addWidget(devLabel(QStringLiteral("Cannot edit unknown type")));
                break;
            }
            auto* holder = new QPointer<QDialog>;
            QWidget* remove = devButton(
                QStringLiteral("Delete"), QStringLiteral("dev_edit_preference_delete"),
                [self, key, holder] {
                    if (self)
                        self->confirmDelete(key, *holder);
                },
                namedColour(QStringLiteral("red")));
            QWidget* cancel =
                devButton(QStringLiteral("Cancel"), QStringLiteral("dev_edit_preference_cancel"), [holder] {
                    if (*holder)
                        (*holder)->reject();
                });
            QWidget* save = devButton(
                QStringLiteral("Save"), QStringLiteral("dev_edit_preference_save"),
                [vm, key, type, value, line, text, check, list, holder] {
                    QVariant next = value;
                    try {
                        if (type == PreferenceType::intType) {
                            if (const std::optional<qint64> parsed = parseIntegerField(line->text()))
                                next = *parsed;
                        } else if (type == PreferenceType::doubleType) {
                            if (const std::optional<double> parsed = parseDoubleField(line->text()))
                                next = *parsed;
                        }
                    } catch (const QovaException& error) {
                        kit::showBar(*holder, error.message());
                        return;
                    }
                    if (text)
                        next = text->toPlainText();
                    if (check)
                        next = check->isChecked();
                    if (list)
                        next = list->items();
                    ExceptionHandler::runGuarded([](std::shared_ptr<DevSharedPreferences> model, QString k,
                                                    PreferenceType t, QVariant v,
                                                    QPointer<QDialog> dialog) -> QCoro::Task<> {
                        QCoro::Task<> writing = model->set(k, t, v);
                        co_await std::move(writing);
                        if (dialog)
                            dialog->accept();
                    }(vm, key, type, next, *holder));
                });
            QDialog* dialog = formDialog(window, QStringLiteral("dev_edit_preference_dialog"),
                                         QStringLiteral("Edit ") + key, form, {remove, cancel, save});
            *holder = dialog;
            QObject::connect(dialog, &QObject::destroyed, [holder] { delete holder; });
            return dialog;
        },
        this);
}

void DevSharedPreferencesPage::confirmDelete(const QString& key, QPointer<QDialog> editDialog) {
    std::shared_ptr<DevSharedPreferences> vm = m_viewModel;
    QPointer<DevSharedPreferencesPage> self(this);
    m_dialog = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("dev_delete_preference_cancel");
            options.alertRightActionButtonKey = QStringLiteral("dev_delete_preference_delete");
            options.rightAlertButtonStyle = kit::AlertButtonStyle::error();
            auto* alert = new kit::AlertWithTwoActions(
                window, QStringLiteral("Delete Preference"),
                QStringLiteral("Are you sure you want to delete \"%1\"?").arg(key), QStringLiteral("Cancel"),
                QStringLiteral("Delete"), {}, {}, options);
            alert->setObjectName(QStringLiteral("dev_delete_preference_alert"));
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, [vm, key, editDialog] {
                ExceptionHandler::runGuarded(vm->deletePreference(key));
                if (editDialog)
                    editDialog->reject();
            });
            return alert;
        },
        this);
}

// ---- secure store ----

DevSecurePreferencesPage::DevSecurePreferencesPage(std::shared_ptr<DevSecurePreferences> viewModel,
                                                   QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] secure preferences"), QStringLiteral("dev_secure_preferences_page"),
                   std::nullopt, parent),
      m_viewModel(std::move(viewModel)) {}

QWidget* DevSecurePreferencesPage::body() {
    DevSecurePreferences* vm = m_viewModel.get();
    return new dev::ObservedBody([this, vm]() -> QWidget* {
        if (vm->values.get().isEmpty())
            return dev::centredMessage(QStringLiteral("No secure preferences found"),
                                       QStringLiteral("dev_secure_preferences_empty"));
        QList<QWidget*> rows;
        for (const QString& key : vm->keys.get()) {
            const QString shown = vm->get(key).value_or(QString());
            rows.append(keyRow(QStringLiteral("dev_secure_preferences_row_") + key, key,
                               QStringLiteral("string: ") + shown, {}, [key, shown] {
                                   // Secrets: kept from clipboard managers and cleared after a while.
                                   kit::ClipboardUtil::setSensitiveDataToClipboard(
                                       key + QStringLiteral(": ") + shown);
                               }));
        }
        return column(rows, QStringLiteral("dev_secure_preferences_list"));
    });
}

} // namespace qv
