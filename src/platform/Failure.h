// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace rq {

// What went wrong, in as few kinds as callers need to tell apart: a window picks its caption
// by the kind, a pass its way on.
enum class FailureKind {
    Missing,    // nothing is there
    NotRead,    // there, but it cannot be read as what it should be
    NotOpened,  // cannot be opened for writing (a FIFO, a folder, a read-only file, no room)
    NotWritten, // opened, but writing, syncing or putting it in place failed
    NotCreated, // a folder cannot be made
    NotCopied,  // a tree cannot be copied into a folder
    NotPlaced,  // where it belongs cannot be decided
    NotRemoved, // it is still there after deleting it
    NotRenamed, // it cannot be given its new name
    NotTaken,   // what it was offered to takes no such thing (the trash: a link, another volume)
    NotMoved,   // it cannot be moved where it should go; it stays where it was
    NotStarted, // a program cannot be started
    NotApplied, // a change does not fit what it is applied to; nothing was changed
    Busy,       // another program holds it at this moment
    Stopped,    // a stop was asked for; everything was left as it was
};

// One failure: its kind, what it concerns (a path, or words naming it) and why, in words that
// follow a colon ("No space left on device", "it is a FIFO"; empty when nothing more is known).
// `what` names the kind of thing the subject is ("the program folder"); a failure with one is
// said of that thing, one without one is said of the act: "the program folder /p cannot be
// read: Permission denied", "cannot read /p/Settings.ini: Permission denied".
struct Failure
{
    FailureKind kind = FailureKind::NotRead;
    std::string subject;
    std::string detail = {};
    std::string what = {};
    int osError = 0;

    // The one line the user reads, in English (the batch command prints it after its name; a
    // window shows its own caption for the kind and this as the details). Built here only.
    std::string Message() const;

    bool operator==(const Failure&) const = default;
};

// A value, or the failure that stopped it from being made (like std::expected, which GCC 12
// lacks). Result<void> (Status) holds nothing on success.
template <class T> class [[nodiscard]] Result
{
public:
    // NOLINTNEXTLINE(google-explicit-constructor): a value is a successful result
    Result(T value) : m_value(std::move(value)) {}
    // NOLINTNEXTLINE(google-explicit-constructor): a failure is a failed result
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool Ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return Ok(); }

    const T& Value() const& { return *m_value; }
    T& Value() & { return *m_value; }
    T&& Value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    // The value, or fallback after a failure.
    T ValueOr(T fallback) const& { return m_value ? *m_value : std::move(fallback); }
    const T* operator->() const { return &*m_value; }
    // Only on a failed result.
    const Failure& Error() const { return *m_failure; }
    // The failure's line, empty on success.
    std::string Message() const { return m_failure ? m_failure->Message() : std::string(); }
    // Whether it failed with this kind.
    bool Is(FailureKind kind) const { return m_failure && m_failure->kind == kind; }

private:
    std::optional<T> m_value;
    std::optional<Failure> m_failure;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a failure is a failed result
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool Ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return Ok(); }
    const Failure& Error() const { return *m_failure; }
    std::string Message() const { return m_failure ? m_failure->Message() : std::string(); }
    // Whether it failed with this kind.
    bool Is(FailureKind kind) const { return m_failure && m_failure->kind == kind; }

private:
    std::optional<Failure> m_failure;
};

using Status = Result<void>;

} // namespace rq
