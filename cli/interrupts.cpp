#include "cli/interrupts.h"

#include <csignal>

namespace tarvo
{

namespace
{

ToolRunner* g_runner = nullptr;

void onInterrupt(int)
{
    // Only an atomic store: the job notices it, kills its tool and cleans up.
    if (g_runner)
        g_runner->cancel();
}

} // namespace

void stopOnSignals(ToolRunner& runner)
{
    g_runner = &runner;
    struct sigaction action {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal or a dropped ssh session stops the job as SIGTERM does, so its
    // temporary folder goes and its record is written. Under nohup the hangup stays ignored.
    struct sigaction hangup {
    };
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
    // With the session gone, progress written to a closed pipe must fail quietly rather
    // than end the run halfway, its temporary folder left behind.
    std::signal(SIGPIPE, SIG_IGN);
}

void stopWatching()
{
    g_runner = nullptr;
}

} // namespace tarvo
