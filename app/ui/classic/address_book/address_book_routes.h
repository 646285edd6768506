#pragma once
// The address book's routes: the book ("/address_book"), the recipient picker of the send pages
// ("/picker_address_book": the currency and whether entries can be edited) and the contact editor
// ("/address_book_add_contact": the contact to edit, an unsaved Contact to start a new one from, none
// for a new one).

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> addressBookRoutes();

} // namespace qv
