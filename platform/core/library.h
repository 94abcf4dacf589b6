#pragma once
// Shared libraries opened at run time, and the symbols in them. On the desktop these are
// dlopen and dlsym (library_native.cpp), so a headless run needs neither SDL2 nor GL; the
// browser build links every library into its one WebAssembly module, and its "libraries" are
// tables of the linked functions (library_web.cpp).

#include <initializer_list>

namespace hoist {

/// The first of `names` that can be opened (`flags` as dlopen takes them), or null.
void* OpenLibrary(std::initializer_list<const char*> names, int flags);
/// The function `name` of an opened library, or null.
void* LibrarySymbol(void* library, const char* name);

}  // namespace hoist
