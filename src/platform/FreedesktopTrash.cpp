// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FreedesktopTrash.h"

#include "platform/SafeFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rq {

namespace {

// How many entries of one name the trash may hold before a move gives up.
constexpr int kMostSameNames = 10000;

// Moves an ordinary file into a freedesktop.org trash folder. MoveToTrash checks the file,
// resolves its folder and tries the home trash if that is on the same device; only a NotTaken from
// there leads on to the trash of the file's volume. MoveIntoTrashFolder does the work for both: it
// claims a free name with an info file, fills that file and then moves the original, taking the
// info file away again when a step fails. Helpers hand back errno values, which become a Failure's
// words and number. No state is kept between calls.
std::string ErrorText(int error)
{
    return std::strerror(error);
}

bool IsAbsolute(const char* path)
{
    // An unset variable arrives as null; an empty one fails on its first character.
    return path != nullptr && path[0] == '/';
}

// Creates each missing folder of path with mode 0700, as a trash folder is made; those that
// stand are left as they are.
bool MakeFolders(const std::string& path, int& error)
{
    // Starting at 1 keeps the leading "/" from giving an empty prefix, and going up to size()
    // includes the last part: "/a/b" makes "/a" at 2 and "/a/b" at 4.
    for (std::size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    struct stat info
    {
    };
    // EEXIST from mkdir also comes for a plain file, so the type is checked at the end. stat
    // follows links, so a link to a folder will do here, unlike in OwnFolder.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = ENOTDIR;
        return false;
    }
    return true;
}

// A folder of this user's, made 0700 when missing, never a link.
bool OwnFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    // lstat sees a link as a link, so one that leads to a folder of the user's is refused too.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The device of path, or of its nearest folder that exists (a trash not made yet).
bool DeviceOf(std::string path, dev_t& device)
{
    struct stat info
    {
    };
    while (::stat(path.c_str(), &info) != 0) {
        // ParentOf returns these two unchanged, so without this stop the climb would never end.
        if (path == "/" || path == ".")
            return false;
        path = ParentOf(path);
    }
    device = info.st_dev;
    return true;
}

// The top folder of the volume that holds folder (a resolved path): the highest folder above
// it on the same device.
std::string TopFolderOf(std::string folder, dev_t device)
{
    // With "/mnt/usb" mounted on its own, "/mnt/usb/docs" climbs to "/mnt/usb" and stops, since
    // "/mnt" is on another device. A path with links in it could climb through folders that do not
    // really hold the file.
    while (folder != "/") {
        const std::string up = ParentOf(folder);
        struct stat info
        {
        };
        if (::stat(up.c_str(), &info) != 0 || info.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    // Local time without a zone. The fixed text keeps the info file's date readable when the clock
    // value cannot be converted.
    if (::localtime_r(&now, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0)
        return "1970-01-01T00:00:00";
    return text;
}

Status WriteInfo(const std::string& infoPath, const std::string& content)
{
    // The name already holds the empty file that claimed it, so the writer has to replace and not
    // create exclusively.
    SafeFile file;
    if (Status created = file.CreateReplacing(infoPath); !created)
        return created;
    // A failed write is said by the commit, which then puts nothing in place.
    file.Write(content.data(), content.size());
    return file.Commit();
}

// Moves without replacing anything at the destination; EEXIST when something is there.
int MoveNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL stands for a file system without the flag and ENOSYS for a kernel without the call.
    // Other errors go back as they are, since the caller acts on EEXIST and EXDEV.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    // Both names now lead to the file. If the old one cannot go, the new one is taken back, with
    // errno saved first because the second unlink may change it.
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

} // namespace

std::string TrashInfoPath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        // char may be signed: a byte such as 0xC3 would then be negative, and shifting it would
        // give an index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        // "%" and line breaks are not in the set, so a name can neither pass for an escape nor end
        // the Path= line early. A space becomes "%20".
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0f];
        }
    }
    return text;
}

std::string HomeTrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (IsAbsolute(data))
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return std::string(home) + "/.local/share/Trash";
    return {};
}

std::string VolumeTrashFolder(const std::string& topdir)
{
    // For the root this gives "/.Trash" and not "//.Trash".
    const std::string base = topdir == "/" ? "" : topdir;
    const std::string uid = std::to_string(::geteuid());
    const std::string shared = base + "/.Trash";
    struct stat info
    {
    };
    // The sticky bit keeps users from removing or renaming each other's entries in a folder they
    // share; without it, or for a link, the shared folder is passed over.
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX) != 0) {
        const std::string own = shared + "/" + uid;
        // When this one cannot be had, the search goes on to the user's own folder at the top.
        if (OwnFolder(own))
            return own;
    }
    const std::string own = base + "/.Trash-" + uid;
    return OwnFolder(own) ? own : std::string();
}

Status MoveIntoTrashFolder(const std::string& path, const std::string& trash,
                           const std::string& pathBase)
{
    const auto notMoved = [&path](std::string why, int error) {
        return Failure{FailureKind::NotMoved, path, std::move(why), {}, error};
    };
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    int error = 0;
    // Making files/ also makes the trash folder itself, as one of its prefixes.
    if (!MakeFolders(files, error) || !MakeFolders(info, error))
        return notMoved("the trash " + trash + " cannot be made: " + ErrorText(error), error);

    std::string original = path;
    // With the base "/mnt/usb", "/mnt/usb/docs/a.txt" is recorded as "docs/a.txt". The "/" added
    // to the base keeps "/mnt/usb2/a.txt" from matching.
    if (!pathBase.empty() && path.starts_with(pathBase + "/"))
        original = path.substr(pathBase == "/" ? 1 : pathBase.size() + 1);
    const std::string content =
        "[Trash Info]\nPath=" + TrashInfoPath(original) + "\nDeletionDate=" + DeletionDate() + "\n";
    const std::string name = path.substr(path.rfind('/') + 1);
    // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on. Each round must give up its claim on the
    // name before going on to the next.
    for (int n = 1; n <= kMostSameNames; ++n) {
        const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
        const std::string infoPath = info + "/" + entry + ".trashinfo";
        // The info file's exclusive creation claims the name; its bytes go in through the
        // safe writer, so a full disk leaves no empty info behind.
        const int fd =
            ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Another entry, or another program at this moment, has the name.
            if (errno == EEXIST)
                continue;
            const int error = errno;
            return notMoved("no info file can be made in " + info + ": " + ErrorText(error), error);
        }
        ::close(fd);
        // The claim is removed, or the trash would list an entry without a file.
        if (const Status written = WriteInfo(infoPath, content); !written) {
            ::unlink(infoPath.c_str());
            return notMoved("the info file cannot be written: " + written.Error().detail,
                            written.Error().osError);
        }
        // The info file is complete by now, so a file that arrives in files/ can be traced back to
        // its folder at once.
        const int moved = MoveNoReplace(path, files + "/" + entry);
        if (moved == 0)
            return {};
        ::unlink(infoPath.c_str());
        // The name was free in info/ but taken in files/, as by a file that lost its info. That
        // file is left alone and the next number tried.
        if (moved == EEXIST || moved == ENOTEMPTY)
            continue;
        // NotTaken and not NotMoved, so that MoveToTrash can go on to the volume's own trash.
        if (moved == EXDEV)
            return Failure{FailureKind::NotTaken, path, "no trash on the file's volume"};
        return notMoved(ErrorText(moved), moved);
    }
    return notMoved("the trash holds too many files of that name", 0);
}

Status FreedesktopTrash::MoveToTrash(const std::string& path)
{
    const auto notMoved = [&path](std::string why, int error) {
        return Failure{FailureKind::NotMoved, path, std::move(why), {}, error};
    };
    const auto notTaken = [&path](std::string why) {
        return Failure{FailureKind::NotTaken, path, std::move(why)};
    };
    struct stat file
    {
    };
    // lstat, so that a link is judged itself and not the file it leads to.
    if (::lstat(path.c_str(), &file) != 0) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        return notMoved(ErrorText(error), error);
    }
    if (S_ISLNK(file.st_mode))
        return notTaken("a link");
    if (!S_ISREG(file.st_mode))
        return notTaken("not an ordinary file");

    char resolved[PATH_MAX] = {};
    // Only the folder is resolved; the file's own name is kept as given and added back below.
    if (::realpath(ParentOf(path).c_str(), resolved) == nullptr) {
        const int error = errno;
        return notMoved(ErrorText(error), error);
    }
    const std::string folder = resolved;
    const std::string absolute =
        (folder == "/" ? "" : folder) + "/" + path.substr(path.rfind('/') + 1);

    const std::string home = HomeTrashFolder();
    if (home.empty())
        return notMoved("no home folder for the trash (HOME is not an absolute path)", 0);
    dev_t homeDevice = 0;
    // A home trash not made yet is judged by its nearest existing folder, where it would be
    // created.
    if (DeviceOf(home, homeDevice) && homeDevice == file.st_dev) {
        Status moved = MoveIntoTrashFolder(absolute, home, {});
        // Equal devices do not guarantee a rename: between two mounts of one file system it fails
        // with EXDEV, and the volume's trash gets its turn.
        if (!moved.Is(FailureKind::NotTaken))
            return moved;
    }
    const std::string topdir = TopFolderOf(folder, file.st_dev);
    const std::string volume = VolumeTrashFolder(topdir);
    if (volume.empty())
        return notTaken("no trash on the file's volume");
    // The top folder goes along as the base, so that the recorded path still fits when the volume
    // is mounted elsewhere.
    return MoveIntoTrashFolder(absolute, volume, topdir);
}

} // namespace rq
