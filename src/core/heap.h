#pragma once

// The allocator keeps the pages of a freed state document for reuse; after a large apply
// they are handed back to the system, off the GUI thread. Does nothing where the C library
// has no way to ask for it.
namespace heap {

void returnFreePages();

} // namespace heap
