#pragma once
// One coin of the coin-control list: what identifies the output is fixed when the row is built; the
// user's flags and note and the saving mark are observable.

#include "core/unspent.h"

#include <qvreactive/observable.h>

#include <QString>

#include <optional>

namespace qv {

class UnspentCoinsItem final : public UnspentComparable {
public:
    UnspentCoinsItem(QString address, QString amount, QString hash, int vout, qint64 value,
                     std::optional<QString> keyImage, bool isChange, bool isFrozen, bool isSending,
                     QString note, bool isSilentPayment)
        : amount(std::move(amount)), isChange(isChange), isSilentPayment(isSilentPayment), isFrozen(isFrozen),
          isSending(isSending), note(std::move(note)), m_address(std::move(address)), m_hash(std::move(hash)),
          m_vout(vout), m_value(value), m_keyImage(std::move(keyImage)) {}

    QString address() const override { return m_address; }
    QString hash() const override { return m_hash; }
    qint64 value() const override { return m_value; }
    int vout() const override { return m_vout; }
    std::optional<QString> keyImage() const override { return m_keyImage; }

    // The value with the currency's symbol, as the list shows it.
    const QString amount;
    const bool isChange;
    const bool isSilentPayment;

    reactive::Observable<bool> isFrozen;
    reactive::Observable<bool> isSending;
    reactive::Observable<QString> note;
    // A save of this row is running (several may overlap).
    reactive::Observable<bool> isBeingSaved{false};

private:
    friend class UnspentCoinsListViewModel;
    int m_savesRunning = 0;

    QString m_address;
    QString m_hash;
    int m_vout;
    qint64 m_value;
    std::optional<QString> m_keyImage;
};

} // namespace qv
