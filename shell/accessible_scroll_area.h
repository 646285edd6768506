#pragma once
// The accessibility interface of plain scroll areas, installed by the program in place of the toolkit's
// own: that one answers a child index past its current children (a screen reader asking while a scroll
// bar shows or hides) with a stray pointer, and the program crashed in the accessibility cache.

namespace qv::shell {

// Once per process, before the first window is made, so that no scroll area keeps the toolkit's interface.
void installScrollAreaAccessibility();

} // namespace qv::shell
