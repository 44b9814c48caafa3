#include "CliContext.h"

#include <ostream>

namespace rq::cli {

int RunExport(CliContext& context, const std::vector<std::string>&)
{
    context.err << "radarquill-cli: export is not available yet\n";
    return kExitFailed;
}

} // namespace rq::cli
