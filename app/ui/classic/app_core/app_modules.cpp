#include "ui/classic/app_core/app_modules.h"

#include "auth/auth_registrations.h"
#include "ui/classic/auth/auth_flow_rows.h"

namespace qv {

std::vector<AppModule> windowModules() {
    return {authModule(), authPagesModule()};
}

} // namespace qv
