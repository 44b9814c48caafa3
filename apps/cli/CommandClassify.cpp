#include "CliContext.h"

#include "core/Classification.h"

#include <ostream>

namespace rq::cli {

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
        for (const auto& entry : context.state.catalogue.List(list).Entries())
            context.out << list << '\t' << entry.name << '\n';
    }
    return kExitOk;
}

} // namespace rq::cli
