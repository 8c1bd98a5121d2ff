#pragma once
// The kit's log: every line goes to a sink that tests can read, and to stderr
// when KIT_LOG_ECHO is set in the environment.
#include <string>
#include <vector>

namespace kit {

// printf-style; one call is one line.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace logsink {
std::vector<std::string> lines();
void clear();
// True when some line holds the text.
bool contains(const std::string& text);
size_t count(const std::string& text);
}  // namespace logsink

}  // namespace kit
