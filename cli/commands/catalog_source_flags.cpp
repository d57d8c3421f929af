// SPDX-License-Identifier: MIT
#include "cli/commands/catalog_source_flags.h"

#include "cli/commands/option_checks.h"

namespace brelmox::cli {

// Binds four options to members of this object and later copies out the values that were given.
// CLI11 keeps references to these members and writes them while parsing, so the object must stay
// alive and in place until then. AddTo must run before Options(), which reads the Option pointers
// stored here.
void CatalogSourceFlags::AddTo(CLI::App& command) {
  urlOption_ = command
                   .add_option("--catalog", url_,
                               "Read the maker's list of firmware at URL (https, or http to this "
                               "computer)")
                   ->type_name("URL");
  trustKeyOption_ = command
                        .add_option("--trust-key", trustKey_,
                                    "Believe a list signed with the public key in FILE instead "
                                    "of the maker's (to test one's own list)")
                        ->type_name("FILE");
  caFileOption_ = command
                      .add_option("--ca-file", caFile_,
                                  "Trust only the certificate authority in FILE (PEM) for an "
                                  "https server, as for a maker's test server; the list is "
                                  "believed by its signature either way")
                      ->type_name("FILE");
  // Bound straight into parsed_, so the default held by CatalogSourceOptions stands when the
  // option is absent.
  command
      .add_option("--timeout", parsed_.timeoutSeconds,
                  "Give up on a server that has not answered, or sends less than 1 KiB a "
                  "second, for this many seconds (1 to 600, 20 by default)")
      ->check(WholeNumberIn(1, 600))
      ->type_name("SECONDS");
}

CatalogSourceOptions CatalogSourceFlags::Options() const {
  CatalogSourceOptions options = parsed_;
  // count() tells a given option from an absent one; copying unconditionally would turn an absent
  // trustKey into a set but empty one.
  if (urlOption_->count() > 0) options.url = url_;
  if (trustKeyOption_->count() > 0) options.trustKey = trustKey_;
  if (caFileOption_->count() > 0) options.caFile = caFile_;
  return options;
}

}  // namespace brelmox::cli
