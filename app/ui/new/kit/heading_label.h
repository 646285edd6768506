#pragma once
// A label announced to accessibility services as a heading while it has text.

#include <QLabel>

namespace qv::newui {

class HeadingLabel : public QLabel {
    Q_OBJECT
public:
    explicit HeadingLabel(const QString& text, QWidget* parent = nullptr);
};

} // namespace qv::newui
