#pragma once
// The settings and log pages of the two Bitcoin-family privacy features: MWEB of a Litecoin wallet
// ("/mweb_settings", "/mweb_logs") and silent payments of a Bitcoin wallet
// ("/silent_payments_settings", "/silent_payments_logs").

#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/routing/route_table.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;

namespace qv {

class MwebSettingsViewModel;
class SilentPaymentsSettingsViewModel;
class SettingsCellWithArrow;
class SettingsSwitcherCell;

namespace kit {
class BusyIndicator;
class PrimaryButton;
} // namespace kit

class MwebSettingsPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit MwebSettingsPage(std::shared_ptr<MwebSettingsViewModel> viewModel, QWidget* parent = nullptr);
    SettingsSwitcherCell* enableCell() const { return m_enable; }

protected:
    QString title() const override { return S::current().litecoin_mweb_settings(); }
    QWidget* body() override;
    void retranslate() override;

private:
    std::shared_ptr<MwebSettingsViewModel> m_viewModel;
    SettingsSwitcherCell* m_enable = nullptr;
    SettingsCellWithArrow* m_scanning = nullptr;
    SettingsCellWithArrow* m_logs = nullptr;
    SettingsCellWithArrow* m_node = nullptr;
    reactive::Disposer m_autorun;
};

class SilentPaymentsSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SilentPaymentsSettingsPage(std::shared_ptr<SilentPaymentsSettingsViewModel> viewModel,
                                        QWidget* parent = nullptr);
    SettingsSwitcherCell* alwaysScanCell() const { return m_alwaysScan; }

private:
    std::shared_ptr<SilentPaymentsSettingsViewModel> m_viewModel;
    SettingsSwitcherCell* m_alwaysScan = nullptr;
    reactive::Disposer m_autorun;
};

// The end of one log file, and its export. `read` gives the text to show (empty: no log); `logFile`
// is the absolute path of the file that text comes from, which the export copies whole.
class FeatureLogPage : public kit::BasePage {
    Q_OBJECT
public:
    using ReadLog = std::function<QCoro::Task<QString>()>;
    FeatureLogPage(std::function<QString()> title, ReadLog read, QString logFile, QWidget* parent = nullptr);

    // What the page shows now: the log text, or empty while reading or when there is none.
    QString shownText() const;
    bool isLoading() const { return m_loading; }
    // Asks where to save and copies the log there; failures reach the exception handler.
    void exportLogs();

protected:
    QString title() const override { return m_title(); }
    QWidget* body() override;
    void retranslate() override;

private:
    QCoro::Task<> load();
    void show(const QString& text);

    std::function<QString()> m_title;
    ReadLog m_read;
    QString m_logFile;
    bool m_loading = true;
    QPointer<QWidget> m_content;
    QPointer<kit::BusyIndicator> m_spinner;
    QPointer<QLabel> m_text;
    QPointer<QLabel> m_empty;
    QPointer<QScrollArea> m_scroll;
    QPointer<kit::PrimaryButton> m_exportButton;
};

class MwebLogsPage : public FeatureLogPage {
    Q_OBJECT
public:
    MwebLogsPage(std::shared_ptr<MwebSettingsViewModel> viewModel, QString logFile, QWidget* parent = nullptr);

private:
    std::shared_ptr<MwebSettingsViewModel> m_viewModel;
};

class SilentPaymentsLogPage : public FeatureLogPage {
    Q_OBJECT
public:
    SilentPaymentsLogPage(std::shared_ptr<SilentPaymentsSettingsViewModel> viewModel, QString logFile,
                          QWidget* parent = nullptr);

private:
    std::shared_ptr<SilentPaymentsSettingsViewModel> m_viewModel;
};

// The four routes over the current wallet. The silent-payment log is the one the wallet's scanner
// writes: "logs/debug.log" in the application directory.
std::vector<RouteEntry> featureSettingsRoutes();

} // namespace qv
