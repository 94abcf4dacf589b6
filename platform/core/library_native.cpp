/*
 * Tries dlopen on each name in order until one opens, resolves symbols through dlsym, and closes
 * no handle.
 */
#include "platform/core/library.h"

#include <dlfcn.h>

namespace hoist {

void* OpenLibrary(std::initializer_list<const char*> names, int flags) {
    for (const char* name : names)
        if (void* lib = dlopen(name, flags)) return lib;
    return nullptr;
}

void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace hoist
