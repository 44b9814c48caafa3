// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rq::cli {

// The commands of the batch command.
enum class CliCommand { None, Classify, Export, Import, Edit, Add, Duplicates };

// A set of commands: those that take an option.
class CliCommands
{
public:
    constexpr CliCommands() = default;
    // One command is a set of one, so that a table row can name it alone.
    constexpr CliCommands(CliCommand command) : m_bits(Bit(command)) {} // NOLINT: implicit
    constexpr bool Contains(CliCommand command) const { return (m_bits & Bit(command)) != 0; }
    constexpr bool Overlaps(CliCommands other) const { return (m_bits & other.m_bits) != 0; }
    constexpr bool operator==(const CliCommands&) const = default;
    friend constexpr CliCommands operator|(CliCommands a, CliCommands b);

private:
    static constexpr unsigned Bit(CliCommand command)
    {
        return 1u << static_cast<unsigned>(command);
    }
    unsigned m_bits = 0;
};

constexpr CliCommands operator|(CliCommands a, CliCommands b)
{
    CliCommands both;
    both.m_bits = a.m_bits | b.m_bits;
    return both;
}
// Two commands alone: an operator on enums is looked for among those that take the enum.
constexpr CliCommands operator|(CliCommand a, CliCommand b)
{
    return CliCommands(a) | CliCommands(b);
}

// The global options' commands.
inline constexpr CliCommands kEveryCommand = CliCommand::Classify | CliCommand::Export |
                                             CliCommand::Import | CliCommand::Edit |
                                             CliCommand::Add | CliCommand::Duplicates;

// Every option of the batch command, in the order of the table in CliOptions.cpp (which
// checks, as it compiles, that its rows come in this order): a command asks for an option by
// this id, so a misspelt option does not compile.
enum class CliOption {
    Help,
    Version,
    ProgramFolder,
    Demo,
    Normal,
    Language,
    Json,
    Quiet,
    Replace,
    SaveAs,
    Append,
    ResultsFile,
    NoResultsFile,
    Layout,
    NoTrash,
    Report,
    Add,
    Delete,
    Move,
    Format,
    OsmArea,
    Overpass,
    DropDuplicates,
    Radius,
    Angle,
    Count // not an option: how many there are
};

// One option of the batch command. Adding an option is its id above, one row of the table in
// CliOptions.cpp and reading it in the command that takes it.
struct CliOptionSpec
{
    CliOption id;
    // The long name, then an optional one-letter name: "quiet", "q".
    const char* name;
    const char* shortName;
    // nullptr for an option without a value.
    const char* valueName;
    const char* description;
    // The commands that take it; kEveryCommand for the global options.
    CliCommands commands;
};

// The long name of an option, as written after "--".
const char* CliOptionName(CliOption option);

// A command line after parsing: the command, the words after it and the options found.
class CliArguments
{
public:
    std::string commandName;
    CliCommand command = CliCommand::None;
    std::vector<std::string> operands;

    bool IsSet(CliOption option) const;
    // The value given last, as GNU tools do with a repeated option.
    std::optional<std::string> Value(CliOption option) const;
    // The options found, in command-line order (repeats included).
    const std::vector<CliOption>& OptionsInOrder() const { return m_order; }

private:
    friend struct CliParser;
    std::vector<CliOption> m_order;
    std::vector<std::pair<CliOption, std::string>> m_values;
};

struct CliParseResult
{
    std::optional<CliArguments> arguments;
    // Without arguments: the one-line reason, without the program name.
    std::string error;
};

// Parses the words after the program name. Options may stand before or after the command,
// as "--name=value" or "--name value"; "--" ends the options. Help and version requests are
// arguments like any other: the caller looks at them first.
CliParseResult ParseCliArguments(const std::vector<std::string>& words);

// The overall help, or one command's (with its own options) for a command.
std::string CliHelpText(CliCommand command);

// The first line of every usage error is "radarquill-cli: <reason>", the second this hint.
inline constexpr const char* kUsageHint = "Try 'radarquill-cli --help'.";

} // namespace rq::cli
