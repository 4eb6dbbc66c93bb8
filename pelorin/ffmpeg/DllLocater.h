// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace s::system::win {

// Owns one handle of a shared library loaded by file name. The name is
// passed to the dynamic loader as given: a bare soname is searched for in the
// loader's standard order, a path (as the tests use) is opened directly.
//
// Libraries are loaded so that releasing the handle never unmaps them:
// FFmpeg keeps process-wide caches and threads whose memory must stay valid
// (and visible to the leak checker) until the process ends, and objects
// created through one binding may outlive it.
class DllLocater {
public:
    DllLocater() = default;
    explicit DllLocater(const std::string& fileName);
    ~DllLocater();

    DllLocater(const DllLocater&) = delete;
    DllLocater& operator=(const DllLocater&) = delete;

    // Drops any handle held, then loads fileName; the handle is null when
    // loading failed and lastError() then tells why.
    void load(const std::string& fileName);
    // Releases the handle, if any.
    void reset();

    bool loaded() const { return m_handle != nullptr; }
    // The entry point of name, or null (also when nothing is loaded).
    void* lookup(const char* name);

    // An errno-style code of the last failed load or lookup: the system
    // error that stopped the loader (ENOENT for a missing file), ENOEXEC for
    // a file that is no loadable library, ENOSYS for a name it lacks.
    unsigned lastError() const { return m_lastError; }
    // The loader's own description of the last failure, for diagnostics.
    const std::string& lastErrorText() const { return m_lastErrorText; }

private:
    void* m_handle = nullptr;
    unsigned m_lastError = 0;
    std::string m_lastErrorText;
};

} // namespace s::system::win
