#pragma once
// The form block in which the user gives the block height a restore or rescan starts from: typed as a
// number, or found from a date picked in a calendar through the coin's height-by-date table. It
// reports to its owner by callbacks and never decides anything about the wallet itself.

#include "core/wallet_type.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace qv {

namespace kit {
class BaseTextFormField;
class StandardSwitch;
} // namespace kit

struct BlockchainHeightOptions {
    bool hasDatePicker = false;
    // The type whose table turns a picked date into a height.
    WalletType walletType = WalletType::none;
    // Every change of the height, with the height.
    std::function<void(int)> onHeightChange = {};
    // Every change of the height text: whether it holds anything.
    std::function<void(bool)> onHeightOrDateEntered = {};
    QString blockHeightTextFieldKey = {}; // default "blockchain_height_textfield_key"
    bool isSilentPaymentsScan = false;
    bool isMwebScan = false;
    bool doSingleScan = false;
    std::function<void()> toggleSingleScan = {};
    // Whether a silent-payments date may be asked of the mempool service; none: no.
    std::function<QCoro::Task<bool>()> bitcoinMempoolAPIEnabled = {};
    // The clock the picker's bounds come from.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class BlockchainHeightWidget : public QWidget {
    Q_OBJECT
public:
    // The earliest date the picker offers.
    static QDate firstDate() { return QDate(2014, 5, 1); }

    explicit BlockchainHeightWidget(BlockchainHeightOptions options, QWidget* parent = nullptr);

    // The last height reported: the digits of the height field, 0 when it holds none.
    int height() const { return m_height; }
    kit::BaseTextFormField* heightField() const { return m_heightField; }
    // None without the date entry.
    kit::BaseTextFormField* dateField() const { return m_dateField; }
    // None unless the block serves a silent-payments scan with the date entry.
    kit::StandardSwitch* singleScanSwitch() const { return m_switch; }
    void setDoSingleScan(bool value);

    // Empties the height and the date field, as a form reset does.
    void clear();

    // What a tap on the date field does: the picker, then the height of the chosen date. A lookup
    // that fails reaches the global error handler and leaves both fields as they were.
    void openDatePicker();

    // The digits of a typed height read as a number; 0 without digits or beyond the int range.
    static int parseHeight(const QString& text);
    // The height of a date by the type's table (the Bitcoin proxy's for a silent-payments scan).
    static QCoro::Task<int> heightByDate(QDate date, WalletType type, bool isSilentPaymentsScan,
                                         std::function<QCoro::Task<bool>()> mempoolAPIEnabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void onHeightTextChanged(const QString& text);
    QCoro::Task<> selectDate();

    BlockchainHeightOptions m_options;
    kit::BaseTextFormField* m_heightField = nullptr;
    kit::BaseTextFormField* m_dateField = nullptr;
    kit::StandardSwitch* m_switch = nullptr;
    QLabel* m_or = nullptr;
    QLabel* m_singleScanCaption = nullptr;
    QLabel* m_note = nullptr;
    int m_height = 0;
    bool m_picking = false;
};

} // namespace qv
