#pragma once

#include "core/AppState.h"
#include "localisation/cNamesClass.h"
#include "platform/ITrash.h"
#include "platform/IUserSettingsStore.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace rq::cli {

// What every command of the batch command works with: the application state on the chosen
// data tree, the caption object in the chosen language and the per-user settings store.
struct CliContext
{
    AppState state;
    cNamesClass names;
    IUserSettingsStore& store;
    std::ostream& out;
    std::ostream& err;
    // Where the import's removed camera files go; none deletes them.
    ITrash* trash = nullptr;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A command gets the words after its name. It returns the exit status.
int RunClassify(CliContext& context, const std::vector<std::string>& arguments);
int RunExport(CliContext& context, const std::vector<std::string>& arguments);
int RunImport(CliContext& context, const std::vector<std::string>& arguments);

// Lists the camera folder and classifies it with every Auto on, as Classify Files does.
void ListAndClassify(CliContext& context);

} // namespace rq::cli
