#pragma once
// The camera permission, asked of the scanner plug-in over its method channel before a scanner opens.

#include <QCoroTask>

class QWidget;

namespace qv::channels {
class BinaryMessenger;
}

namespace qv::kit {

namespace PermissionHandler {

// True only when the camera may be used. Not yet decided or denied: asks once (a failed request keeps the
// status); still denied, a bar says so over the context and the answer is false. Any other status answers
// false without a word. Never throws. The shell's messenger when none is given.
QCoro::Task<bool> checkPermission(QWidget* context, channels::BinaryMessenger* messenger = nullptr);

} // namespace PermissionHandler

} // namespace qv::kit
