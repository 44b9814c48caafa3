#pragma once

namespace rq::cli {

// While an object lives, Ctrl-C (SIGINT) asks the running import to cancel instead of ending
// the program; the previous handler comes back when it goes. The handler only sets a flag.
class ImportInterruptScope
{
public:
    ImportInterruptScope();
    ~ImportInterruptScope();
    ImportInterruptScope(const ImportInterruptScope&) = delete;
    ImportInterruptScope& operator=(const ImportInterruptScope&) = delete;

private:
    struct Saved;
    Saved* m_saved;
};

// True once SIGINT arrived inside the current scope.
bool ImportInterruptRequested();

} // namespace rq::cli
