/*
 * Prints messages at or above a minimum level to stderr and passes errors to an optional sink,
 * which is empty until one is set.
 */
#include "engine/platform/Log.h"

#include <cstdio>

namespace {
LogLevel minLevel = LogLevel::Info;
std::function<void(const std::string&)> errorSink;
bool inSink = false;

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

namespace Log {
void SetMinLevel(LogLevel level) { minLevel = level; }
void SetErrorSink(std::function<void(const std::string&)> sink) { errorSink = std::move(sink); }

void Write(LogLevel level, const std::string& message)
{
    if (level >= minLevel) std::fprintf(stderr, "[%s] %s\n", levelName(level), message.c_str());
    // A sink that logs must not recurse into itself.
    if (level == LogLevel::Error && errorSink && !inSink) {
        // An error logged from inside the sink is still printed above; only the second hand-over
        // to the sink is skipped.
        inSink = true;
        errorSink(message);
        inSink = false;
    }
}
}  // namespace Log
