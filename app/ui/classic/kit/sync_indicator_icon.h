#pragma once
// A 6 by 6 status dot: green for a finished state, the surface container for one that needs action,
// the error container for anything else.

#include <QString>
#include <QWidget>

namespace qv::kit {

class SyncIndicatorIcon : public QWidget {
    Q_OBJECT
public:
    explicit SyncIndicatorIcon(const QString& value, QWidget* parent = nullptr);

    void setValue(const QString& value);
    const QString& value() const { return m_value; }
    // The dot's colour for the status text, compared in lower case, in the current theme.
    static QColor colorFor(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_value;
};

} // namespace qv::kit
