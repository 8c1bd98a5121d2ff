/*
 * Formats each call before taking the lock, then appends the line to one list in memory that the
 * sink functions read, count and clear under the same mutex.
 */
#include "kit/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kit {
namespace {
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}
constexpr size_t kMaxLines = 20000;
}  // namespace

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatting uses up a va_list, so the measuring pass gets a copy and the writing pass the
  // original.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line;
  if (n > 0) {
    line.resize(static_cast<size_t>(n));
    std::vsnprintf(line.data(), line.size() + 1, format, args);
  }
  va_end(args);
  static const bool echo = std::getenv("KIT_LOG_ECHO") != nullptr;
  std::lock_guard<std::mutex> lock(logMutex());
  if (echo) std::fprintf(stderr, "%s\n", line.c_str());
  auto& lines = logLines();
  // The oldest 10000 lines go in one step, so the costly shift of the rest is rare.
  if (lines.size() >= kMaxLines) lines.erase(lines.begin(), lines.begin() + kMaxLines / 2);
  lines.push_back(std::move(line));
}

namespace logsink {
std::vector<std::string> lines() {
  std::lock_guard<std::mutex> lock(logMutex());
  return logLines();
}
void clear() {
  std::lock_guard<std::mutex> lock(logMutex());
  logLines().clear();
}
// Takes no lock itself: count() does, and the mutex is not recursive.
bool contains(const std::string& text) { return count(text) > 0; }
size_t count(const std::string& text) {
  std::lock_guard<std::mutex> lock(logMutex());
  size_t n = 0;
  for (const auto& l : logLines())
    if (l.find(text) != std::string::npos) ++n;
  return n;
}
}  // namespace logsink

}  // namespace kit
