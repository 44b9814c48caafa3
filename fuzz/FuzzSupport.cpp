// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include "platform/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace rq::fuzz {

namespace {

// Empty until ProcessFolder has made the folder; that emptiness is its test for the first call,
// and the exit handler reads the path from here.
std::string g_processFolder;

void RemoveProcessFolder()
{
    // The error code overload reports failure without throwing, and at exit a failed removal is
    // simply dropped.
    std::error_code ignored;
    std::filesystem::remove_all(g_processFolder, ignored);
}

} // namespace

void Violation(std::string_view property, std::string_view detail)
{
    // A string_view need not end in a null byte, so the length goes along as the precision.
    std::fprintf(stderr, "\nPROPERTY VIOLATED: %.*s\n", static_cast<int>(property.size()),
                 property.data());
    if (!detail.empty()) {
        const std::string shown = Printable(detail);
        std::fprintf(stderr, "  %s\n", shown.c_str());
    }
    // abort runs no atexit handlers, so the process folder stays on disk after a violation.
    std::abort();
}

const std::string& ProcessFolder()
{
    if (g_processFolder.empty()) {
        std::error_code error;
        auto base = std::filesystem::temp_directory_path(error);
        if (error)
            base = "/tmp";
        std::string pattern = (base / "radarquill-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X characters in the string itself, so afterwards `pattern`
        // holds the real folder name.
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        g_processFolder = pattern;
        // Registered once, when the folder exists. Exit handlers run in reverse order, so this one
        // runs before the string built at startup is destroyed.
        std::atexit(RemoveProcessFolder);
    }
    return g_processFolder;
}

std::string FreshSubfolder(std::string_view relative)
{
    // `relative` must not start with a slash: joining an absolute path discards the left side, and
    // the removal below would then act outside the process folder.
    const std::filesystem::path folder = std::filesystem::path(ProcessFolder()) / relative;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot make %s\n", folder.c_str());
        std::abort();
    }
    return folder.string();
}

void EmptyFolderOrDie(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!std::filesystem::remove(entry.path(), error) || error)
            break;
    }
    if (error) {
        std::fprintf(stderr, "cannot empty %s\n", folder.c_str());
        std::abort();
    }
}

void TakeFolderFiles(const std::string& folder, const std::function<void(const std::string&)>& take)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) {
        std::fprintf(stderr, "cannot list %s\n", folder.c_str());
        std::abort();
    }
    // The names are gathered before anything is removed, because what readdir returns is
    // unspecified for entries that change during the listing.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        take(name);
        RemoveFileOrDie(folder + "/" + name);
    }
}

void RemoveFileOrDie(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        std::fprintf(stderr, "cannot remove %s\n", path.c_str());
        std::abort();
    }
}

void WriteFileOrDie(const std::string& path, std::string_view bytes)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    // One write may take only part of the bytes: if 4 of 10 go out, the view shrinks to the
    // remaining 6 and the loop goes on. Empty input skips the loop and leaves an empty file.
    while (written && !bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as failure, or the loop could spin forever.
        written = put > 0;
        if (written)
            bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    // A delayed write error may surface only at close, so its result counts too.
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

namespace {

[[noreturn]] void FileFailure(const char* what, const std::string& path)
{
    std::fprintf(stderr, "cannot %s %s\n", what, path.c_str());
    std::abort();
}

} // namespace

ReusedFile::ReusedFile(std::string path) : m_path(std::move(path))
{
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0)
        FileFailure("make", m_path);
}

ReusedFile::~ReusedFile()
{
    ::close(m_fd);
}

void ReusedFile::Put(std::string_view bytes)
{
    off_t at = 0;
    while (!bytes.empty()) {
        // pwrite takes its own offset and leaves the descriptor's alone, so each Put starts at
        // byte 0 without a seek.
        const ssize_t put = ::pwrite(m_fd, bytes.data(), bytes.size(), at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            FileFailure("write", m_path);
        bytes.remove_prefix(static_cast<std::size_t>(put));
        at += put;
    }
    // Cuts off what a longer earlier input left: after 100 bytes, a Put of 30 ends with `at` at 30
    // and drops the other 70.
    if (::ftruncate(m_fd, at) != 0)
        FileFailure("cut", m_path);
}

void ReadFileInto(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        FileFailure("open", path);
    bytes.clear();
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FileFailure("read", path);
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
}

void UseNoHelperThreads()
{
    AllowHelperThreads(false);
}

std::string ReadFileOrDie(const std::string& path)
{
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::abort();
    }
    return *bytes;
}

std::string Printable(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes.substr(0, 400)) {
        const auto b = static_cast<unsigned char>(c);
        // The backslash is escaped as well, as \x5C, so a literal "\x0A" in the input can't be
        // mistaken for an escaped line feed.
        if (b >= 0x20 && b < 0x7F && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    if (bytes.size() > 400)
        out += "...";
    return out;
}

} // namespace rq::fuzz
