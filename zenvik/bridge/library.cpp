// The shared engine library: the application hears that the engine goes away before its code does.

#include "bridge/dispatch.h"

namespace {
__attribute__((destructor)) void on_unload() {
    zenvik::bridge::notify_shutdown();
}
} // namespace
