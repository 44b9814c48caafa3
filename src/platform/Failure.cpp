// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Failure.h"

namespace rq {

namespace {

// Builds the line of English that a Failure is shown as. PhrasesOf gives each kind two wordings,
// and Message picks one by whether `what` is set: the act before the subject, or the state after
// the thing and its subject. The detail, if there is one, follows a colon.
struct Phrases
{
    const char* act;   // "cannot read" + subject
    const char* state; // what + subject + "cannot be read"
};

Phrases PhrasesOf(FailureKind kind)
{
    switch (kind) {
    case FailureKind::Missing:
        return {"cannot find", "does not exist"};
    case FailureKind::NotRead:
        return {"cannot read", "cannot be read"};
    case FailureKind::NotOpened:
        return {"cannot open", "cannot be opened"};
    case FailureKind::NotWritten:
        return {"cannot write", "cannot be written"};
    case FailureKind::NotCreated:
        return {"cannot create", "cannot be created"};
    case FailureKind::NotCopied:
        return {"cannot copy", "cannot be filled"};
    case FailureKind::NotPlaced:
        return {"cannot place", "cannot be placed"};
    case FailureKind::NotRemoved:
        return {"cannot delete", "cannot be deleted"};
    case FailureKind::NotRenamed:
        return {"cannot rename", "cannot be renamed"};
    case FailureKind::NotTaken:
        return {"cannot hand over", "is not taken"};
    case FailureKind::NotMoved:
        return {"cannot move", "cannot be moved"};
    case FailureKind::NotStarted:
        return {"cannot start", "cannot be started"};
    case FailureKind::NotApplied:
        return {"cannot apply", "cannot be applied"};
    case FailureKind::Busy:
        return {"cannot use", "is in use by another program"};
    case FailureKind::Stopped:
        return {"stopped before", "was left as it was"};
    }
    // The switch has no default, so a compiler that warns of unhandled enumerators can point to a
    // new kind without a case; this pair serves a value that matches none.
    return {"cannot use", "cannot be used"};
}

} // namespace

std::string Failure::Message() const
{
    const Phrases phrases = PhrasesOf(kind);
    std::string line;
    // For Busy and the subject "/p/a" this gives "cannot use /p/a"; with "the file" in `what` it
    // gives "the file /p/a is in use by another program".
    if (what.empty()) {
        line = phrases.act;
        if (!subject.empty())
            line += " " + subject;
    } else {
        line = what;
        if (!subject.empty())
            line += " " + subject;
        line += " ";
        line += phrases.state;
    }
    if (!detail.empty())
        line += ": " + detail;
    return line;
}

} // namespace rq
