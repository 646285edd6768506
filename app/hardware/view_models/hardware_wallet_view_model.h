#pragma once
// The device view models' base with the vendor device records they hand out.

#include "core_services/hardware/hardware_wallet_view_model.h"
#include "hardware/view_models/hardware_wallet_device.h"
