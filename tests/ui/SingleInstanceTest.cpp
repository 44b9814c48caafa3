// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SingleInstance.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rq {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object, and puts the old value back.
class ScopedEnvironment
{
public:
    // The initializers read the old state before the body changes it. A null value removes the
    // variable, while an empty but non-null one sets it to an empty string; the tests use both.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // A variable that was not set is removed again, as putting back the empty m_saved would
        // leave it set.
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

QString Q(const std::string& path)
{
    return QString::fromStdString(path);
}

// Every test has a runtime folder and a temporary folder of its own, so that it never meets
// a running program or another test run on the same machine.
class SingleInstanceTest : public ::testing::Test
{
protected:
    // The members are ready before this body runs, so both variables already point at the
    // temporary folders. Mode 0700 makes the runtime folder private, which the tests of the normal
    // path rely on.
    SingleInstanceTest()
    {
        ::chmod(runtime.Path().c_str(), 0700);
        program.MakeFolder("one");
        program.MakeFolder("two");
    }

    test::TempFolder runtime;
    test::TempFolder temporary;
    test::TempFolder program;
    // The variables must stay below the folders: they take their paths when they are built, and
    // are put back before the folders are destroyed.
    ScopedEnvironment runtimeVariable{"XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.Path())};
    ScopedEnvironment temporaryVariable{"TMPDIR", QByteArray::fromStdString(temporary.Path())};
};

TEST_F(SingleInstanceTest, SecondStartAsksTheFirstToShowItself)
{
    const QString path = SingleInstance::SocketPathFor(Q(program / "one"));
    SingleInstance first(path);
    ASSERT_TRUE(first.Claim());
    QSignalSpy activations(&first, &SingleInstance::ActivationRequested);

    SingleInstance second(path);
    EXPECT_FALSE(second.Claim());
    // wait() is true only for a signal that arrives while it runs, so the request must reach the
    // first instance through the event loop, after second.Claim() has returned.
    EXPECT_TRUE(activations.wait(3000));
    EXPECT_EQ(activations.count(), 1);
}

TEST_F(SingleInstanceTest, NameIsFreeAgainWhenTheFirstEnds)
{
    const QString path = SingleInstance::SocketPathFor(Q(program / "one"));
    {
        // The inner block destroys the first instance, which must release the name before the next
        // one claims it.
        SingleInstance first(path);
        ASSERT_TRUE(first.Claim());
    }
    SingleInstance next(path);
    EXPECT_TRUE(next.Claim());
}

TEST_F(SingleInstanceTest, OneSocketPerProgramFolderInThePrivateRuntimeFolder)
{
    const QString one = SingleInstance::SocketPathFor(Q(program / "one"));
    EXPECT_TRUE(one.startsWith(Q(runtime.Path()) + QStringLiteral("/radarquill-")))
        << one.toStdString();
    // A link and a path with ".." lead to the same folder, so both must give the same socket;
    // otherwise a start by another route would miss the running program.
    fs::create_directory_symlink(program / "one", program / "link");
    EXPECT_EQ(SingleInstance::SocketPathFor(Q(program / "link")), one);
    EXPECT_EQ(SingleInstance::SocketPathFor(Q(program / "one/../one")), one);

    // A copy in another folder runs beside the first.
    SingleInstance first(one);
    ASSERT_TRUE(first.Claim());
    SingleInstance other(SingleInstance::SocketPathFor(Q(program / "two")));
    EXPECT_TRUE(other.Claim());
}

TEST_F(SingleInstanceTest, WithoutAPrivateRuntimeFolderAFolderOfOnesOwnIsMade)
{
    // TMPDIR is the temporary folder here, so the fallback is expected there, with the effective
    // user id in its name.
    const std::string own = temporary / ("radarquill-" + std::to_string(::geteuid()));
    struct Row
    {
        const char* label;
        QByteArray runtimeFolder;
    };
    test::TempFolder open;
    ::chmod(open.Path().c_str(), 0777);
    // The first row finds no fallback folder and has it made. The later rows meet the one already
    // there, so they also show that it is used again.
    for (const Row& row : {Row{"unset", QByteArray()}, Row{"empty", QByteArray("")},
                           Row{"open to others", QByteArray::fromStdString(open.Path())},
                           Row{"missing", QByteArray::fromStdString(open / "missing")}}) {
        SCOPED_TRACE(row.label);
        ScopedEnvironment variable("XDG_RUNTIME_DIR", row.runtimeFolder);
        const QString path = SingleInstance::SocketPathFor(Q(program / "one"));
        EXPECT_EQ(QFileInfo(path).absolutePath(), Q(own));
        struct stat info
        {
        };
        // lstat() does not follow links, so a symbolic link to a folder would fail the directory
        // check.
        ASSERT_EQ(::lstat(own.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
}

TEST_F(SingleInstanceTest, AFolderOfThatNameThatOthersMayEnterIsNotUsed)
{
    ScopedEnvironment variable("XDG_RUNTIME_DIR", QByteArray());
    const std::string own = temporary / ("radarquill-" + std::to_string(::geteuid()));
    // mkdir() applies the umask, so 022 would leave 0755; the chmod gives the full 0777.
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    ::chmod(own.c_str(), 0777);
    const QString path = SingleInstance::SocketPathFor(Q(program / "one"));
    EXPECT_TRUE(path.isEmpty());
    // No rule then, but the program starts.
    SingleInstance instance(path);
    EXPECT_TRUE(instance.Claim());
}

TEST_F(SingleInstanceTest, ASocketOfAnotherUserIsPassedOverAndTheProgramStarts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    const QString path = SingleInstance::SocketPathFor(Q(program / "one"));
    const QByteArray name = path.toLocal8Bit();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so at least one zero byte of the cleared address remains to end the path.
    ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    // The bind comes before the change of user, as the runtime folder has mode 0700 and another
    // user could not create the socket in it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The socket's credentials are those of the process when it starts to listen.
    ASSERT_EQ(::seteuid(65534), 0);
    // The result is kept and checked only after root is restored, since a failing ASSERT here
    // would leave the rest of the run under the other user.
    const int listened = ::listen(listener, 4);
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(listened, 0);

    SingleInstance instance(path);
    EXPECT_TRUE(instance.Claim());
    ::close(listener);
}

} // namespace
} // namespace rq
