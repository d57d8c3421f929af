// SPDX-License-Identifier: MIT
#include "cli/catalog/catalog_address.h"

#include "cli/text/cli_error.h"
#include "protocol/ascii_case.h"

namespace brelmox::cli {

namespace {

// Expects the host in upper case and without its port, as RequireCatalogUrl passes it.
bool IsLoopbackHost(const std::string& host) {
  if (host == "LOCALHOST" || host == "[::1]") return true;
  // 127.a.b.c, digits only.
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (const char c : host) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

}  // namespace

void RequireCatalogUrl(const std::string& url) {
  const std::string upper = UpperCased(url);
  const std::size_t schemeEnd = upper.find("://");
  const std::string scheme = schemeEnd == std::string::npos ? "" : upper.substr(0, schemeEnd);
  const std::size_t hostStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
  const std::size_t hostEnd = upper.find_first_of("/?#", hostStart);
  std::string host = upper.substr(hostStart, hostEnd - hostStart);
  const bool hasUser = host.find('@') != std::string::npos;
  // The port, if any, ends the host: "[::1]:8080", "127.0.0.1:8080".
  const std::size_t colon = host.rfind(':');
  // A colon with a bracket after it belongs to the IPv6 address: "[::1]" stays whole, and
  // "[::1]:8080" loses only ":8080".
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) host.resize(colon);
  // The host must be followed by a slash, so an address without a path is refused. ImageUrl needs
  // that slash, or its search would stop at the one in "://".
  const bool wellFormed = !host.empty() && !hasUser && hostEnd != std::string::npos &&
                          upper[hostEnd] == '/' &&
                          url.find_first_of(" \\\r\n\t") == std::string::npos;
  if (wellFormed && (scheme == "HTTPS" || (scheme == "HTTP" && IsLoopbackHost(host)))) return;
  throw CliError(kExitUsage, "--catalog: \"" + url +
                                 "\" is not an https address of a catalog (plain http only to "
                                 "this computer, 127.0.0.1 or localhost)");
}

std::string ImageUrl(const std::string& catalogUrl, const CatalogEntry& entry) {
  // The query goes first because it may hold a slash itself: "/a/c.json?x=/y" with the file
  // "b.dfu" becomes "/a/b.dfu".
  const std::string base = catalogUrl.substr(0, catalogUrl.find_first_of("?#"));
  return base.substr(0, base.rfind('/') + 1) + entry.file;
}

}  // namespace brelmox::cli
