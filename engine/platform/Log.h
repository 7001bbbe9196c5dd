#pragma once
#include <functional>
#include <string>

// Levelled log to stderr. Errors are also handed to an optional sink (the harness
// turns them into "error" events).
enum class LogLevel { Debug, Info, Warning, Error };

namespace Log {
void SetMinLevel(LogLevel level);
void SetErrorSink(std::function<void(const std::string&)> sink);
void Write(LogLevel level, const std::string& message);
inline void Debug(const std::string& m) { Write(LogLevel::Debug, m); }
inline void Info(const std::string& m) { Write(LogLevel::Info, m); }
inline void Warning(const std::string& m) { Write(LogLevel::Warning, m); }
inline void Error(const std::string& m) { Write(LogLevel::Error, m); }
}  // namespace Log
