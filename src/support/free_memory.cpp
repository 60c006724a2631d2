/*
 * Asks glibc to return free heap memory; does nothing with other C libraries.
 */
#include "support/free_memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace stimmwaage::support {

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace stimmwaage::support
