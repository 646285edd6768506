#include "ui/classic/app_core/page_rows.h"

#include "ui/classic/auth/auth_flow_rows.h"
#include "ui/classic/auth/auth_rows.h"

namespace qv {

void provideClassicPageRows(RegistrySetup& setup) {
    provideAuthPageRows(setup);
    provideAuthFlowPageRows(setup);
}

} // namespace qv
