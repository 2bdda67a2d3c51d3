#pragma once

// Shared libraries that the program loads when it first needs them rather than links, so that
// the dynamic loader maps neither them nor what they need before main.

// Loads the library by `soname` with its symbols bound at once and kept local to it: the
// program resolves nothing against it and takes only the addresses it asks for. A library that
// is already in the process (a test that links it) is the one returned. Null when it cannot be
// loaded. Nothing is unloaded: the caller keeps the handle for the life of the process.
void* OpenSharedLibrary(const char* soname);

// The address of `name` in `library` (or in a library it needs), null when there is none.
void* FindSharedLibrarySymbol(void* library, const char* name);

// Sets `entry`, a pointer of the type of the library's own declaration, to `name` in
// `library`; false when the library lacks it.
template <class Entry>
bool ResolveSharedLibraryEntry(void* library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(FindSharedLibrarySymbol(library, name));
    return entry != nullptr;
}
