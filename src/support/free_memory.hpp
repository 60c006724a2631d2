#pragma once

namespace stimmwaage::support {

// Hands memory that the program has freed back to the system where the allocator keeps it
// otherwise (glibc keeps the free space of its heaps for later allocations of the same thread).
void release_free_memory();

}  // namespace stimmwaage::support
