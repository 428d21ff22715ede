// dynamic_library.h - loading a library by name and finding a function in
// it: dlopen and dlsym, or LoadLibraryA and GetProcAddress on Windows.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

class DynamicLibrary {
public:
    explicit DynamicLibrary(const char* name) {
#if defined(_WIN32)
        handle_ = LoadLibraryA(name);
        if (handle_ == nullptr) error_ = "error " + std::to_string(GetLastError());
#else
        handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) error_ = dlerror();
#endif
    }
    ~DynamicLibrary() {
        if (handle_ == nullptr) return;
#if defined(_WIN32)
        FreeLibrary(handle_);
#else
        dlclose(handle_);
#endif
    }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    /// Why the library could not be loaded.
    const std::string& error() const { return error_; }
    /// The function named name, or null.
    void* find(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
        return dlsym(handle_, name);
#endif
    }

private:
#if defined(_WIN32)
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
    std::string error_;
};
