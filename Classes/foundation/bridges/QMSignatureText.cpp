/*
 * Builds the text to be signed so that the same request always gives the same text, whatever order
 * the parameter map yields.
 */
#include "foundation/bridges/QMSignatureText.h"

#include <algorithm>
#include <vector>

#include "foundation/QMUtils.h"

std::string qm_makeHttpRequestMessageForSignature(
    const std::string& method, const std::string& host, const std::string& path,
    const std::unordered_map<std::string, std::string>& parameters) {
  if (method != "GET" && method != "POST") return "";
  std::vector<std::string> items;
  items.reserve(parameters.size());
  for (const auto& [name, value] : parameters)
    items.push_back(name + "=" + qm_strReplace(qm_urlEncode(value), "~", "%7E"));
  // Whole items are compared, not names: "a-b=2" comes before "a=1" because '-' is lower than '='.
  std::sort(items.begin(), items.end());
  std::string query;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) query += "&";
    query += items[i];
  }
  return method + "\n" + host + "\n" + path + "\n" + query;
}
