#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace darvel::base {

// Hands the memory a closed window freed back to the system at once: the C library keeps
// freed memory for the process, so a large list or report would leave it holding what it no
// longer uses until it ends.
inline void giveMemoryBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace darvel::base
