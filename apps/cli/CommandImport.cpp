#include "CliContext.h"

#include <ostream>

namespace rq::cli {

int RunImport(CliContext& context, const std::vector<std::string>&)
{
    context.err << "radarquill-cli: import is not available yet\n";
    return kExitFailed;
}

} // namespace rq::cli
