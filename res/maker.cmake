# SPDX-License-Identifier: MIT
# The maker's name and web address, read by the C++ code (res/maker.h, generated from
# maker.h.in) and by the packaging.
set(BRELMOX_MAKER_NAME "Brelmox Devices Ltd.")
# The web address as the link texts show it: short enough for the narrow link controls.
set(BRELMOX_MAKER_WEB_ADDRESS "www.example.com")
# What a click on a link text opens in the system's browser.
set(BRELMOX_MAKER_WEB_URL "https://www.example.com/")
# Where the maker publishes the signed catalog of firmware (`brelmox catalog`); --catalog URL
# overrides it.
set(BRELMOX_MAKER_CATALOG_URL "https://www.example.com/firmware/catalog.json")
# The maker's public keys (PEM, SubjectPublicKeyInfo of an ECDSA P-256 key) a catalog's signature
# is checked against, built into the programs: up to two, so that a new key can be shipped before
# the old one stops signing. Public keys only; the private key stays with the maker. Empty here:
# a build without a key says so and believes no catalog. A maker sets them when configuring, e.g.
# -DBRELMOX_MAKER_KEY_1=/path/maker-2027.pub.pem.
set(BRELMOX_MAKER_KEY_1 "" CACHE FILEPATH "The maker's public key for catalogs (PEM)")
set(BRELMOX_MAKER_KEY_2 "" CACHE FILEPATH "The maker's second public key for catalogs (PEM)")
