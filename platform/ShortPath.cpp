// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShortPath.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

constexpr std::string_view kFolderPrefix = "lxshort-";
// A plain path longer than this gets an alias too: the transcoder's argument
// tokens have a length limit, and a deep folder tree must still convert.
constexpr std::size_t kLongestOwnShortForm = 255;

bool isPlainChar(char c) {
    // '"' is printable, but a command line strips it from the ends of a token.
    return c > ' ' && c < 0x7F && c != '"';
}

bool isPlain(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, isPlainChar);
}

// The extension with its dot, when it can stand in a plain token; otherwise empty.
std::string plainExtension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !isPlain(name.substr(dot + 1)))
        return {};
    return std::string(name.substr(dot));
}

std::string baseFolder() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/' && isPlain(tmp)) {
        std::string base = tmp;
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        struct stat info {};
        if (::stat(base.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return base;
    }
    return "/tmp";
}

// "lxshort-<pid>-XXXXXX" → pid, or 0 when the name is not of that form.
pid_t folderOwnerPid(std::string_view name) {
    if (!name.starts_with(kFolderPrefix))
        return 0;
    name.remove_prefix(kFolderPrefix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || name.size() - dash - 1 != 6)
        return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash || pid <= 0)
        return 0;
    return pid;
}

bool processAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Whether a name in an alias folder is one this code makes: an alias "a<n>" with
// the extension of its target, or a file an earlier version wrote beside one
// ("a<n>.ext.XXXXXX", or a rewrite renamed over the alias).
bool isAliasName(std::string_view name) {
    if (name.size() < 2 || name.front() != 'a')
        return false;
    name.remove_prefix(1);
    const auto digits = std::ranges::find_if_not(name, [](char c) { return c >= '0' && c <= '9'; });
    if (digits == name.begin())
        return false;
    name.remove_prefix(static_cast<std::size_t>(digits - name.begin()));
    return name.empty() || (name.front() == '.' && isPlain(name.substr(1)));
}

// Removes the alias folders of this user's dead processes, with whatever of ours
// they hold. A folder holding anything else (a subfolder, a name this code never
// makes) is left alone.
void removeStaleFolders(const std::string& base) {
    const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return;
    DIR* listing = ::fdopendir(::dup(baseFd));
    if (!listing) {
        ::close(baseFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t pid = folderOwnerPid(entry->d_name);
        // Our own pid on a folder we have not made yet is a leftover of an earlier
        // process that had the same number.
        if (pid == 0 || (pid != ::getpid() && processAlive(pid)))
            continue;
        const int folderFd = ::openat(baseFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        struct stat info {};
        if (::fstat(folderFd, &info) != 0 || info.st_uid != ::geteuid()) {
            ::close(folderFd);
            continue;
        }
        if (DIR* aliases = ::fdopendir(::dup(folderFd))) {
            while (const dirent* alias = ::readdir(aliases)) {
                struct stat aliasInfo {};
                if (isAliasName(alias->d_name) &&
                    ::fstatat(folderFd, alias->d_name, &aliasInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
                    (S_ISLNK(aliasInfo.st_mode) || S_ISREG(aliasInfo.st_mode)))
                    ::unlinkat(folderFd, alias->d_name, 0);
            }
            ::closedir(aliases);
        }
        ::close(folderFd);
        ::unlinkat(baseFd, entry->d_name, AT_REMOVEDIR);
    }
    ::closedir(listing);
    ::close(baseFd);
}

class AliasFolder {
public:
    std::string aliasFor(const std::string& target) {
        std::scoped_lock lock(m_mutex);
        if (const auto found = m_aliases.find(target); found != m_aliases.end()) {
            struct stat info {};
            if (::lstat(found->second.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
                return found->second;
            m_aliases.erase(found);
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!ensureFolderLocked())
                return {};
            const std::string extension = plainExtension(target);
            for (;;) {
                std::string alias = m_folder + "/a" + std::to_string(++m_counter) + extension;
                if (::symlink(target.c_str(), alias.c_str()) == 0) {
                    m_aliases.emplace(target, alias);
                    return alias;
                }
                if (errno != EEXIST)
                    break;
            }
            if (errno != ENOENT)
                return {};
            // The folder went away (a cleaner of the temporary folder): make a new one.
            m_folder.clear();
        }
        return {};
    }

    std::string targetOf(const std::string& alias) {
        std::scoped_lock lock(m_mutex);
        if (m_owner != ::getpid())
            return {};
        // Only texts for the user ask, and a process makes few aliases.
        const auto found =
            std::ranges::find_if(m_aliases, [&](const auto& entry) { return entry.second == alias; });
        return found == m_aliases.end() ? std::string() : found->first;
    }

    // At exit: the aliases and the folder go, in the process that made them only (a
    // forked child exiting must not take its parent's aliases away).
    void removeAll() {
        std::scoped_lock lock(m_mutex);
        if (m_folder.empty() || m_owner != ::getpid())
            return;
        for (const auto& [target, alias] : m_aliases) {
            struct stat info {};
            if (::lstat(alias.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
                ::unlink(alias.c_str());
        }
        ::rmdir(m_folder.c_str());
        m_aliases.clear();
        m_folder.clear();
    }

private:
    bool ensureFolderLocked() {
        const pid_t self = ::getpid();
        if (m_owner != self) {
            // First use, or first use in a forked child: the parent's folder is not ours.
            m_owner = self;
            m_folder.clear();
            m_aliases.clear();
            m_cleaned = false;
        }
        if (!m_folder.empty()) {
            struct stat info {};
            if (::lstat(m_folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                return true;
            m_folder.clear();
            m_aliases.clear();
        }
        std::string base = baseFolder();
        if (!m_cleaned) {
            m_cleaned = true;
            removeStaleFolders(base);
        }
        const std::string name = std::string(kFolderPrefix) + std::to_string(self) + "-XXXXXX";
        std::string pattern = base + "/" + name;
        if (!::mkdtemp(pattern.data())) {
            // $TMPDIR may name a folder we cannot write to.
            pattern = "/tmp/" + name;
            if (base == "/tmp" || !::mkdtemp(pattern.data()))
                return false;
        }
        m_folder = std::move(pattern);
        if (!m_exitHandlerSet) {
            m_exitHandlerSet = true;
            std::atexit([] { instance().removeAll(); });
        }
        return true;
    }

public:
    static AliasFolder& instance() {
        // Never destroyed: the exit handler runs after static destructors may have.
        static auto* folder = new AliasFolder;
        return *folder;
    }

private:
    std::mutex m_mutex;
    pid_t m_owner = 0;
    std::string m_folder;
    std::unordered_map<std::string, std::string> m_aliases; // absolute target -> alias
    unsigned m_counter = 0;
    bool m_cleaned = false;
    bool m_exitHandlerSet = false;
};

} // namespace

std::string shortPathFor(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return {};
    const std::string text(path);
    struct stat info {};
    if (::stat(text.c_str(), &info) != 0)
        return {};
    if (isPlain(path) && path.front() != '-' && path.size() <= kLongestOwnShortForm)
        return text;
    std::error_code error;
    // Absolute, because the transcoder changes the current folder while it runs.
    const auto absolute = std::filesystem::absolute(text, error);
    if (error)
        return {};
    return AliasFolder::instance().aliasFor(absolute.string());
}

std::string longPathFor(std::string_view token) {
    std::string target = AliasFolder::instance().targetOf(std::string(token));
    return target.empty() ? std::string(token) : target;
}

} // namespace platform
