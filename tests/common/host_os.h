// What the stand-in hosts and their tests ask of the operating system, for POSIX and for Windows
// in one place: loading a library as a host does, a fresh folder for a test's files, and the
// environment the scripted platform reads. Header only, so that a program can use it without
// a stand-in host (a host that binds nothing must not have its resolver).
#ifndef VANTOREL_HOST_OS_H
#define VANTOREL_HOST_OS_H

#include <cstdlib>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

// Exports of an executable that the library finds in its host: on Windows they are marked, as
// an executable exports nothing else.
#if defined(_WIN32)
#define STANDIN_EXPORT __declspec(dllexport)
#else
#define STANDIN_EXPORT __attribute__((visibility("default")))
#endif

namespace host_os {

// Loads the library as a host does (on POSIX, with its symbols for later libraries when global, as
// hxcpp loads one); null with the system's reason in error when it cannot.
inline void *open_library(const std::string &path, bool global, std::string *error) {
#if defined(_WIN32)
    (void)global;
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library && error)
        *error = path + ": error " + std::to_string(GetLastError());
    return reinterpret_cast<void *>(library);
#else
    void *library = dlopen(path.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!library && error)
        *error = dlerror();
    return library;
#endif
}

inline void *library_symbol(void *library, const std::string &name) {
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
#else
    return dlsym(library, name.c_str());
#endif
}

inline void close_library(void *library) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

// A library a host has loaded, closed when it goes; the loading failure is thrown as the host's
// message followed by the system's reason.
class LoadedLibrary {
  public:
    LoadedLibrary(const std::string &path, bool global, const std::string &failure) {
        std::string error;
        handle_ = open_library(path, global, &error);
        if (!handle_)
            throw std::runtime_error(failure + error);
    }
    ~LoadedLibrary() { close_library(handle_); }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    void *symbol(const std::string &name) const { return library_symbol(handle_, name); }

  private:
    void *handle_;
};

// Makes a new, empty folder for one test's files and returns its path, or "" when it cannot.
inline std::string make_temp_folder() {
#if defined(_WIN32)
    char base[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH)
        return "";
    for (unsigned attempt = 0; attempt < 1000; attempt++) {
        std::string folder = std::string(base) + "vantorel-test-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount() + attempt);
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder;
    }
    return "";
#else
    char pattern[] = "/tmp/vantorel-test-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
#endif
}

// Sets name in the environment of this process (what getenv reads, in every module).
inline void set_environment(const std::string &name, const std::string &value) {
#if defined(_WIN32)
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unset_environment(const std::string &name) {
#if defined(_WIN32)
    _putenv_s(name.c_str(), "");
#else
    unsetenv(name.c_str());
#endif
}

} // namespace host_os

#endif
