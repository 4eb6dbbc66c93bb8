// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/DllLocater.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <string_view>

namespace s::system::win {

namespace {

// The dynamic loader keeps errno only by accident (it is whatever the last
// of its many probes left), but it ends its message with the system's text
// for the error that stopped it. A library that was found but cannot be
// used (not a library, wrong architecture, unresolved symbols) has none.
unsigned loadErrorCode(std::string_view loaderText) {
    for (int code :
         {ENOENT, EACCES, EPERM, ENOTDIR, EISDIR, ELOOP, ENAMETOOLONG, ENOMEM, EMFILE, ENFILE, EIO}) {
        const std::string suffix = std::string(": ") + std::strerror(code);
        if (loaderText.ends_with(suffix))
            return static_cast<unsigned>(code);
    }
    return ENOEXEC;
}

} // namespace

DllLocater::DllLocater(const std::string& fileName) {
    load(fileName);
}

DllLocater::~DllLocater() {
    reset();
}

void DllLocater::load(const std::string& fileName) {
    reset();
    // RTLD_NODELETE: see the class comment. RTLD_LOCAL keeps FFmpeg's symbols
    // out of the global namespace; its libraries find each other through
    // their own dependencies.
    m_handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (m_handle) {
        m_lastError = 0;
        m_lastErrorText.clear();
        return;
    }
    const char* text = dlerror();
    m_lastErrorText = text ? text : "";
    m_lastError = loadErrorCode(m_lastErrorText);
}

void DllLocater::reset() {
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* DllLocater::lookup(const char* name) {
    if (!m_handle)
        return nullptr;
    dlerror();
    void* entry = dlsym(m_handle, name);
    if (!entry) {
        const char* text = dlerror();
        m_lastErrorText = text ? text : "";
        m_lastError = ENOSYS;
    }
    return entry;
}

} // namespace s::system::win
