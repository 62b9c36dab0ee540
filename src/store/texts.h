#pragma once
// Every sentence the store client can answer. The page shows them as they are, and several tell
// the store owner what to fix, so they are kept byte for byte.
#include "records/texts.h"

namespace qn::store::text {

// Both frames.
inline constexpr const char* cannot_reach = "Can't reach the store. Check your connection and try again.";
inline constexpr const char* unexpected = records::texts::kStoreUnexpected.data();
inline constexpr const char* service_unavailable = "The Quarnell store service is unavailable.";

// The signed POST frame.
inline constexpr const char* code_expired = "That code expired or was used. Create a new code in My Account.";
inline constexpr const char* session_expired = "Session expired. Disconnect and sign in again.";
inline constexpr const char* access_denied = "Store access denied. Check HTTPS and launcher permissions.";
inline constexpr const char* support_missing = "Support needs Skeln Store Core 0.11.0 on the store.";
inline constexpr const char* build_gone = "This build is no longer available. Refresh your library.";
inline constexpr const char* temporarily_unavailable = "Store temporarily unavailable. Try again later.";

// The public GET frame.
inline constexpr const char* public_refused = "The store refused public access. Check the launcher API settings.";
inline constexpr const char* api_missing =
    "The store is reachable, but its launcher API is missing (404). The store owner needs to check Skeln Store "
    "Core and WooCommerce.";
inline constexpr const char* too_many = "Too many store requests. Wait a minute before trying again.";
inline constexpr const char* redirected = "The store redirected the launcher. Check the configured site address.";
inline constexpr const char* server_trouble = "The store server is having trouble. Try again in a few minutes.";

// Library listing.
inline constexpr const char* library_too_large = "Library exceeds 10,000 orders.";

// The block download of builds.
inline constexpr const char* download_interrupted =
    "Download interrupted. Check your connection and available disk space.";
inline constexpr const char* download_corrupt = "Incomplete or corrupt download. Retry to recheck cached blocks.";
inline constexpr const char* download_too_large = "Download exceeds 400 GB.";
inline constexpr const char* download_mismatch = "SHA-256 mismatch. The download was discarded.";
// The file hash's one failure text, also when a cached block cannot be hashed.
inline constexpr const char* file_hash_failed = records::texts::kFileHashFailed.data();

}  // namespace qn::store::text
