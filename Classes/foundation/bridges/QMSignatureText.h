#pragma once
#include <string>
#include <unordered_map>

// The text a server request signs: method, host, path and the query, one per
// line. The query lists every parameter as name + "=" + percent-encoded value
// ("~" encoded too; names as given), sorted in ascending byte order of the
// whole item, joined by "&". "" for any method but "GET" and "POST".
std::string qm_makeHttpRequestMessageForSignature(
    const std::string& method, const std::string& host, const std::string& path,
    const std::unordered_map<std::string, std::string>& parameters);
