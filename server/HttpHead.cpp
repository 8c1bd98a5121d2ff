#include "server/HttpHead.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qmserver {

namespace {

bool sameName(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmedFront(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trimmed(std::string_view text) {
  text = trimmedFront(text);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether the text is one or more decimal digits and nothing else.
bool plainDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool hostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// Whether a Host value is a host with an optional port: a name or an
// address of the characters a URI's host may hold, or an IPv6 address in
// brackets. Empty is a Host of its own (a target without authority).
bool soundHost(std::string_view host) {
  std::string_view name = host;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view inside = host.substr(1, close - 1);
    if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
          return hostCharacter(c) || c == ':';
        }))
      return false;
    host.remove_prefix(close + 1);
    name = {};
  } else {
    const size_t colon = host.find(':');
    name = host.substr(0, colon);
    host.remove_prefix(colon == std::string_view::npos ? host.size() : colon);
  }
  if (!std::all_of(name.begin(), name.end(), hostCharacter)) return false;
  if (host.empty()) return true;
  // What is left is ":" and the port's digits (RFC 3986 allows none).
  host.remove_prefix(1);
  return host.empty() || plainDigits(host);
}

struct HeaderLine {
  std::string_view name;
  std::string_view value;  // without the blanks after the colon; those at its end kept
};

// The framing of the body: one Content-Length of digits only, or
// Transfer-Encoding "chunked" alone (in HTTP/1.1), and nothing else; two
// lengths (even equal ones), a length beside a coding, or a coding other
// than chunked could be framed otherwise by a proxy in front. 0: plain.
int framingStatus(const std::vector<HeaderLine>& lines, unsigned version, RequestHead& out) {
  int lengths = 0, encodings = 0;
  std::string_view length, encoding;
  for (const HeaderLine& line : lines) {
    if (sameName(line.name, "Content-Length")) {
      ++lengths;
      length = line.value;
    } else if (sameName(line.name, "Transfer-Encoding")) {
      ++encodings;
      encoding = line.value;
    }
  }
  if (lengths > 1 || encodings > 1) return 400;
  if (encodings == 1) {
    if (lengths != 0 || !sameName(trimmed(encoding), "chunked") || version != 11) return 400;
    out.chunked = true;
  } else if (lengths == 1) {
    if (!plainDigits(length)) return 400;
    const size_t zeros = std::min(length.find_first_not_of('0'), length.size());
    if (length.size() - zeros > 9) return 413;
    const size_t bytes = std::stoul(std::string(length));
    if (bytes > kMaxBodyBytes) return 413;
    out.length = bytes;
  }
  return 0;
}

}  // namespace

void scanHead(std::string_view bytes, HeadScan& scan) {
  for (size_t i = scan.scanned; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const char before = i > 0 ? bytes[i - 1] : '\0';
    if (c == '\0' || (before == '\r' && c != '\n') || (c == '\n' && before != '\r')) {
      scan.status = 400;
      return;
    }
    if (c == '\n') {
      ++scan.lines;
      if (i >= 3 && bytes.compare(i - 3, 4, "\r\n\r\n") == 0) {
        scan.end = i + 1;
        return;
      }
      // The request line and the empty line are no header lines.
      if (scan.lines > kMaxHeaderLines + 1) {
        scan.status = 431;
        return;
      }
    } else if (blank(c) && before == '\n' && scan.lines >= 1) {
      // A header line that begins with a blank folds onto the one before
      // it (obs-fold), or hangs before the first.
      scan.status = 400;
      return;
    }
  }
  scan.scanned = bytes.size();
  if (bytes.size() >= kConnectionMemoryBytes) scan.status = 431;
}

RequestHead readHead(std::string_view head, RequestParser& parser) {
  RequestHead out;
  // The header lines as sent: a name, its colon and its value.
  std::vector<HeaderLine> lines;
  size_t at = head.find("\r\n") + 2;
  const std::string_view requestLine = head.substr(0, at - 2);
  while (at + 2 < head.size()) {
    const size_t end = head.find("\r\n", at);
    const std::string_view line = head.substr(at, end - at);
    at = end + 2;
    const size_t colon = line.find(':');
    // Beast refuses a name with blanks in it or an empty one as well; the
    // framing below must not read such a line as a header of its own.
    if (colon == std::string_view::npos || colon == 0 ||
        std::any_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), blank)) {
      out.status = 400;
      return out;
    }
    lines.push_back({line.substr(0, colon), trimmedFront(line.substr(colon + 1))});
  }
  // The version, for the framing; Beast reads the request line in full below.
  const unsigned version = requestLine.size() >= 8 && requestLine.substr(requestLine.size() - 8) == "HTTP/1.1" ? 11 : 10;
  out.status = framingStatus(lines, version, out);
  if (out.status != 0) return out;
  // One Host, sound, and in HTTP/1.1 always one: the signature covers it.
  const auto hosts = std::count_if(lines.begin(), lines.end(), [](const HeaderLine& l) { return sameName(l.name, "Host"); });
  const auto host = std::find_if(lines.begin(), lines.end(), [](const HeaderLine& l) { return sameName(l.name, "Host"); });
  if (hosts > 1 || (hosts == 0 && version == 11) || (host != lines.end() && !soundHost(trimmed(host->value)))) {
    out.status = 400;
    return out;
  }

  parser.header_limit(static_cast<std::uint32_t>(kConnectionMemoryBytes));
  parser.body_limit(kMaxBodyBytes);
  parser.eager(false);
  boost::beast::error_code ec;
  const size_t used = parser.put(boost::asio::buffer(head.data(), head.size()), ec);
  if (ec || used != head.size() || !parser.is_header_done()) {
    out.status = ec == boost::beast::http::error::header_limit ? 431 : 400;
    return out;
  }
  const auto& message = parser.get();
  out.request.method = std::string(message.method_string());
  const std::string target(message.target().data(), message.target().size());
  out.request.target = target.substr(0, target.find('?'));
  for (const HeaderLine& line : lines) out.request.headers.emplace_back(line.name, trimmed(line.value));
  out.keepAlive = message.keep_alive();
  out.expectContinue = message.version() == 11 && sameName(trimmed(out.request.header("Expect")), "100-continue");
  return out;
}

}  // namespace qmserver
