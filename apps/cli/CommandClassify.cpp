#include "CliContext.h"

#include "core/Classification.h"

#include <ostream>
#include <string_view>

namespace rq::cli {

namespace {

// A name as one line of output: a control byte could end the line or fake another, so tab,
// CR and LF are written \t \r \n, the other control bytes (and DEL) \xNN, and a backslash
// \\, which keeps the escapes unambiguous. Every other byte is written as it is.
void WriteEscapedName(std::ostream& out, std::string_view name)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            out << "\\\\";
        else if (c == '\t')
            out << "\\t";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\n')
            out << "\\n";
        else if (u < 0x20 || u == 0x7F)
            out << "\\x" << kHex[u >> 4] << kHex[u & 15];
        else
            out << c;
    }
}

} // namespace

void ListAndClassify(CliContext& context)
{
    std::array<bool, 6> allAuto;
    allAuto.fill(true);
    ClassifyFiles(context.state.catalogue, *context.state.settings, allAuto);
}

int RunClassify(CliContext& context, const std::vector<std::string>& arguments)
{
    if (!arguments.empty()) {
        context.err << "radarquill-cli: classify takes no arguments\n";
        return kExitUsage;
    }
    ListAndClassify(context);
    for (int list : {1, 2, 3, 4, 5, 0}) {
        for (const auto& entry : context.state.catalogue.List(list).Entries()) {
            context.out << list << '\t';
            WriteEscapedName(context.out, entry.name);
            context.out << '\n';
        }
    }
    return kExitOk;
}

} // namespace rq::cli
