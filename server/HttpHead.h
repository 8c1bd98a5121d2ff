#pragma once
// Reading a request's head: finding its end as its bytes arrive, and taking
// it apart into the request, the framing of its body and what the
// connection does after it. Every head that could be read two ways (by a
// proxy in front, by another parser) is refused: Boost.Beast's parser reads
// the request line and the header lines, and the checks here add what it
// lets through (obs-fold, which it folds; a bare LF; Host rules; lengths and
// codings that are not plain).
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <string_view>

#include "server/HttpService.h"

namespace qmserver {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// Where a head stands after the bytes scanned so far.
struct HeadScan {
  size_t end = 0;  // the head's length through the empty line that ends it; 0: not yet
  int status = 0;  // a status refusing it at once (400, 431); 0: none yet
  // Where the scan goes on when more bytes arrive.
  size_t scanned = 0;
  size_t lines = 0;
};

// Scans the bytes from scan.scanned on: a NUL, a CR without LF, a LF without
// CR, a header line that begins with a blank (obs-fold) are refused (400),
// and so are more than kMaxHeaderLines header lines or a head past
// kConnectionMemoryBytes without its end (431).
void scanHead(std::string_view bytes, HeadScan& scan);

// What a whole head says.
struct RequestHead {
  int status = 0;  // refused: 400, 413, 431; 0: sound
  HttpRequest request;
  bool chunked = false;
  size_t length = 0;  // the declared Content-Length (0 when chunked or none)
  bool keepAlive = true;
  bool expectContinue = false;
};

// Reads a head whose end scanHead found (the text through its empty line)
// into the parser, which is then ready for the body.
RequestHead readHead(std::string_view head, RequestParser& parser);

}  // namespace qmserver
