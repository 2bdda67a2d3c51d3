/*
 * Thin wrappers over dlopen and dlsym that pass failure through as null.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

void* OpenSharedLibrary(const char* soname) {
    return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void* FindSharedLibrarySymbol(void* library, const char* name) {
    return ::dlsym(library, name);
}
