// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Failure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rq {
namespace {

// The line a failure says is the batch command's error line and a window's details: the kind
// picks the words, a named thing is spoken of, a bare subject is what could not be done.
TEST(Failure, MessageIsBuiltFromTheKindTheSubjectAndTheDetail)
{
    struct Case
    {
        Failure failure;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {{FailureKind::Missing, "/p/gone", {}, "the program folder"},
         "the program folder /p/gone does not exist"},
        {{FailureKind::NotRead, "/p", "Permission denied", "the program folder"},
         "the program folder /p cannot be read: Permission denied"},
        {{FailureKind::NotWritten, "/p", "Permission denied", "the program folder"},
         "the program folder /p cannot be written: Permission denied"},
        {{FailureKind::NotCreated, "/p", "Not a directory", "the program folder"},
         "the program folder /p cannot be created: Not a directory"},
        // No subject: the thing itself is unknown, only why.
        {{FailureKind::NotPlaced, {}, "HOME (h) is not an absolute path", "the program folder"},
         "the program folder cannot be placed: HOME (h) is not an absolute path"},
        // Without a name for the thing, the act is said.
        {{FailureKind::NotRead, "/s/a.ini", "Is a directory"}, "cannot read /s/a.ini: Is a directory"},
        {{FailureKind::NotCreated, "/t/lang", "File exists"}, "cannot create /t/lang: File exists"},
        {{FailureKind::NotCopied, "/s/a to /t/a", "No space left on device"},
         "cannot copy /s/a to /t/a: No space left on device"},
        {{FailureKind::NotRemoved, "/t/a.asc", "Permission denied"},
         "cannot delete /t/a.asc: Permission denied"},
        {{FailureKind::NotRenamed, "/t/a.asc to /t/b.asc", "Permission denied"},
         "cannot rename /t/a.asc to /t/b.asc: Permission denied"},
        {{FailureKind::NotTaken, "/t/link.asc", "a link"}, "cannot hand over /t/link.asc: a link"},
        {{FailureKind::NotMoved, "/t/a.asc", "no space left on device"},
         "cannot move /t/a.asc: no space left on device"},
        {{FailureKind::NotStarted, "/usr/bin/gpsbabel", "Exec format error"},
         "cannot start /usr/bin/gpsbabel: Exec format error"},
        // Nothing the system said: no colon at the end.
        {{FailureKind::NotOpened, "/t/out.txt"}, "cannot open /t/out.txt"},
        {{FailureKind::Busy, "/t/out.txt", {}, "the file"}, "the file /t/out.txt is in use by another program"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.failure.Message(), c.message);
    }
}

TEST(Failure, AResultHoldsAValueOrTheFailure)
{
    const Result<std::string> made = std::string("bytes");
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, "bytes");
    EXPECT_EQ(made->size(), 5u);
    EXPECT_EQ(made.Message(), "");
    EXPECT_FALSE(made.Is(FailureKind::NotRead));

    const Result<std::string> failed = Failure{FailureKind::NotRead, "/a", "it is a folder"};
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.Is(FailureKind::NotRead));
    EXPECT_FALSE(failed.Is(FailureKind::Missing));
    EXPECT_EQ(failed.Message(), "cannot read /a: it is a folder");

    // A value that cannot be copied moves out.
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    const std::unique_ptr<int> taken = std::move(owned).Value();
    EXPECT_EQ(*taken, 7);

    const Status fine;
    EXPECT_TRUE(fine);
    EXPECT_EQ(fine.Message(), "");
    const Status stopped = Failure{FailureKind::Stopped, "the export"};
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(stopped.Is(FailureKind::Stopped));
}

} // namespace
} // namespace rq
