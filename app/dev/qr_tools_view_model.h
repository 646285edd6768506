#pragma once
// The QR tools page's state: the pasted animated-QR frames and what a fresh Uniform Resources decoder
// makes of them.

#include <qvreactive/reactive.h>

#include <QString>
#include <QVariantMap>

namespace qv {

// The analysis of pasted frames, one per line (see the keys in the .cpp); {"error": text} when a step
// fails.
QVariantMap analyseUrInput(const QString& input);

class QRToolsViewModel {
public:
    QRToolsViewModel();

    reactive::Observable<QString> input;
    reactive::Computed<QVariantMap> data;
};

} // namespace qv
