// Pure rules of the store client and the account: address checks, status texts, sign-in text.
#include <gtest/gtest.h>

#include "app/pairing.h"
#include "app/panel_rules.h"
#include "store/blocks.h"
#include "store/request.h"
#include "store/texts.h"
#include "store/tickets.h"

namespace qn {
namespace {

// Taken from the shared constant, so a new wording of the refusal needs no change in this test.
const std::string unexpected(store::texts::kUnexpected);

// An address passes when the scheme is https, the host is the bare store host or its www or builds
// name, the port is absent or 443, there is no user part, the path is empty or "/", and the query
// starts with quarn_blob. Scheme and host are compared without regard to case. Position in the
// query counts: "?quarn_blob=abc&x=1" passes, while "?x=1&quarn_blob=abc" does not.
TEST(DownloadUrl, OnlyStoreHostsRootPathAndBlobQuery) {
  struct Case {
    const char* url;
    bool ok;
  };
  // The refused hosts rule out loose matching. One ends with the store's name without a dot before
  // it, one merely begins with it, and one sits a label below the accepted builds host, so the
  // check has to compare whole host names.
  const Case cases[] = {
      {"https://brackenholt.example/?quarn_blob=abc", true},
      {"https://www.brackenholt.example/?quarn_blob=abc", true},
      {"https://builds.brackenholt.example/?quarn_blob=abc&x=1", true},
      {"https://BUILDS.Brackenholt.EXAMPLE/?quarn_blob=abc", true},
      {"HTTPS://brackenholt.example/?quarn_blob=abc", true},
      {"https://brackenholt.example:443/?quarn_blob=abc", true},
      {"https://brackenholt.example/?quarn_blob=abc#part", true},
      {"https://brackenholt.example?quarn_blob=abc", true},  // empty path reads as "/"
      {"http://brackenholt.example/?quarn_blob=abc", false},
      {"https://evil.example/?quarn_blob=abc", false},
      {"https://notbrackenholt.example/?quarn_blob=abc", false},
      {"https://cdn.builds.brackenholt.example/?quarn_blob=abc", false},
      {"https://brackenholt.example.evil.example/?quarn_blob=abc", false},
      {"https://user@brackenholt.example/?quarn_blob=abc", false},
      {"https://user:pw@brackenholt.example/?quarn_blob=abc", false},
      {"https://brackenholt.example:8443/?quarn_blob=abc", false},
      {"https://brackenholt.example/build.zip?quarn_blob=abc", false},
      {"https://brackenholt.example//?quarn_blob=abc", false},
      {"https://brackenholt.example/?x=1&quarn_blob=abc", false},
      {"https://brackenholt.example/", false},
      {"https://brackenholt.example/?", false},
      {"https://brackenholt.example/#quarn_blob=abc", false},
      {"brackenholt.example/?quarn_blob=abc", false},
      {"", false},
      {"ftp://brackenholt.example/?quarn_blob=abc", false},
  };
  for (const auto& c : cases) {
    auto result = store::check_download_url(c.url);
    EXPECT_EQ(result.has_value(), c.ok) << c.url;
    // Only a refusal carries an error to read. For accepted rows the verdict is tested, not the
    // value that comes back.
    if (!result) {
      EXPECT_EQ(result.error().text, unexpected) << c.url;
    }
  }
}

// Scheme, port and user part follow the download rule, but the hosts differ and path and query are
// free. The builds host passes the download check and is refused here; the checkout host is
// allowed here. The two lists must therefore stay separate.
TEST(PanelRule, StoreWwwAndCheckoutOverHttpsOnly) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://brackenholt.example/?skeln_account=1", true},
      {"https://www.brackenholt.example/shop/", true},
      {"https://checkout.brackenholt.example/pay/cs_123", true},
      {"https://Brackenholt.Example/", true},
      {"https://brackenholt.example:443/", true},
      {"http://brackenholt.example/", false},
      {"https://builds.brackenholt.example/", false},
      {"https://evil.example/", false},
      {"https://brackenholt.example.evil.example/", false},
      {"https://evilbrackenholt.example/", false},
      {"https://brackenholt.example:8443/", false},
      {"https://user@brackenholt.example/", false},
      {"https://user:pw@brackenholt.example/", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"", false},
      {"quarnell://app/index.html", false},
  };
  // EXPECT lets the loop go on after a wrong row, and the streamed address names that row in the
  // output.
  for (const auto& c : cases) EXPECT_EQ(panel::navigation_allowed(c.url), c.ok) << c.url;
}

// Community wins over review, and review wins over the product; with none of them the account page
// is the target. Product 42 with both flags set gives the community page, with review alone the
// moderation page, and with neither the purchase page.
TEST(PanelRule, TargetsByPrecedence) {
  struct Case {
    std::optional<std::uint64_t> product;
    bool review;
    bool community;
    const char* url;
    const char* title;
  };
  // The last row holds the largest accepted product, 2^53 - 1, and shows that it reaches the
  // address digit for digit.
  const Case cases[] = {
      {std::nullopt, false, false, "https://brackenholt.example/?skeln_account=1", "Quarnell · Account"},
      {42, false, false, "https://brackenholt.example/?post_type=product&p=42", "Quarnell · Purchase"},
      {42, true, false, "https://brackenholt.example/mod-queue/", "Quarnell · Moderation"},
      {42, true, true, "https://brackenholt.example/community/", "Quarnell · Community"},
      {std::nullopt, false, true, "https://brackenholt.example/community/", "Quarnell · Community"},
      {9007199254740991ULL, false, false, "https://brackenholt.example/?post_type=product&p=9007199254740991",
       "Quarnell · Purchase"},
  };
  for (const auto& c : cases) {
    auto target = panel::panel_target(c.product, c.review, c.community);
    // A fatal check, because the next lines dereference the target.
    ASSERT_TRUE(target) << c.url;
    EXPECT_EQ(target->url, c.url);
    EXPECT_EQ(target->title, c.title);
    // Ties the two rules together: a page that panel_target hands out must also be one the panel
    // may navigate to. A new target on another host has to be added to the navigation rule as
    // well.
    EXPECT_TRUE(panel::navigation_allowed(target->url));
  }
  // Zero, the first value past the limit (2^53) and the largest 64-bit value are refused. Both
  // flags are off here, since the product is checked only when it decides the page.
  for (std::uint64_t bad : {0ULL, 9007199254740992ULL, 18446744073709551615ULL}) {
    auto target = panel::panel_target(bad, false, false);
    ASSERT_FALSE(target);
    EXPECT_EQ(target.error().text, "Invalid game.");
  }
  // The review and community pages do not look at the product.
  EXPECT_TRUE(panel::panel_target(0, true, false));
}

// The endpoint matters only for some statuses. A 401 during the exchange is about the code,
// elsewhere about the session; a 404 has its own text for support. The same number can thus need
// two rows.
TEST(StatusTexts, PostFrame) {
  struct Case {
    const char* endpoint;
    long status;
    const char* text;
  };
  // 300 and 399 mark the ends of the redirect range, which shares the "unavailable" text. Other
  // statuses without a text of their own, 201 and 204 among them, get "temporarily unavailable",
  // so a success code other than the plain one is no success here.
  const Case cases[] = {
      {"exchange", 401, "That code expired or was used. Create a new code in My Account."},
      {"library", 401, "Session expired. Disconnect and sign in again."},
      {"support", 401, "Session expired. Disconnect and sign in again."},
      {"library", 403, "Store access denied. Check HTTPS and launcher permissions."},
      {"support", 404, "Support needs Skeln Store Core 0.11.0 on the store."},
      {"community", 404, "The Quarnell store service is unavailable."},
      {"exchange", 404, "The Quarnell store service is unavailable."},
      {"download", 409, "This build is no longer available. Refresh your library."},
      {"library", 300, "The Quarnell store service is unavailable."},
      {"library", 302, "The Quarnell store service is unavailable."},
      {"library", 399, "The Quarnell store service is unavailable."},
      {"library", 201, "Store temporarily unavailable. Try again later."},
      {"library", 204, "Store temporarily unavailable. Try again later."},
      {"library", 400, "Store temporarily unavailable. Try again later."},
      {"library", 402, "Store temporarily unavailable. Try again later."},
      {"library", 405, "Store temporarily unavailable. Try again later."},
      {"library", 408, "Store temporarily unavailable. Try again later."},
      {"library", 410, "Store temporarily unavailable. Try again later."},
      {"library", 429, "Store temporarily unavailable. Try again later."},
      {"library", 500, "Store temporarily unavailable. Try again later."},
      {"library", 503, "Store temporarily unavailable. Try again later."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(store::post_status_message(c.endpoint, c.status), c.text) << c.endpoint << " " << c.status;
}

// This message depends on the status alone and differs from the POST texts for the same number:
// 429 and the redirects have their own wording here, and the fallback is "unavailable" instead of
// "temporarily unavailable".
TEST(StatusTexts, GetFrame) {
  struct Case {
    long status;
    const char* text;
  };
  // 599 still counts as server trouble and 600 falls through to the fallback, which fixes the
  // upper end of that range.
  const Case cases[] = {
      {401, "The store refused public access. Check the launcher API settings."},
      {403, "The store refused public access. Check the launcher API settings."},
      {404,
       "The store is reachable, but its launcher API is missing (404). The store owner needs to check Skeln Store "
       "Core and WooCommerce."},
      {429, "Too many store requests. Wait a minute before trying again."},
      {301, "The store redirected the launcher. Check the configured site address."},
      {302, "The store redirected the launcher. Check the configured site address."},
      {500, "The store server is having trouble. Try again in a few minutes."},
      {599, "The store server is having trouble. Try again in a few minutes."},
      {400, "The Quarnell store service is unavailable."},
      {409, "The Quarnell store service is unavailable."},
      {600, "The Quarnell store service is unavailable."},
      {100, "The Quarnell store service is unavailable."},
  };
  for (const auto& c : cases) EXPECT_EQ(store::get_status_message(c.status), c.text) << c.status;
}

// The text splits at colons into code, one-time password and trust word; further pieces are
// ignored. Only the code piece is trimmed. With ":12345678:trust " after the code, the third piece
// is "trust " with its space, which is not exactly "trust", so trust stays false.
TEST(SignInText, PiecesAndChecks) {
  // Forty hex digits in mixed case, so the equality check below also proves that the case is kept.
  const std::string code = "0123456789abcdefABCDEF0123456789abcdef01";
  struct Case {
    std::string text;
    bool ok;
    std::string otp;
    bool trust;
  };
  // The refused rows fail for separate reasons: 39 digits, 41 digits, 40 characters with a "g",
  // nothing at all, an empty first piece, and 20 + 1 + 19 = 40 characters with a space in the
  // middle, which trimming does not remove.
  const Case cases[] = {
      {code, true, "", false},
      {"  " + code + "\r\n", true, "", false},
      {"\t" + code + "\xC2\xA0", true, "", false},  // no-break space
      {"\xE3\x80\x80" + code, true, "", false},     // ideographic space
      {code + ":12345678:trust", true, "12345678", true},
      {code + ":12345678:once", true, "12345678", false},
      {code + ":12345678:Trust", true, "12345678", false},
      {code + ":12345678:trust ", true, "12345678", false},
      {code + ": 1234 :trust:extra", true, " 1234 ", true},
      {code + "::trust", true, "", true},
      {code + ":", true, "", false},
      {code.substr(0, 39), false, "", false},
      {code + "0", false, "", false},
      {code.substr(0, 39) + "g", false, "", false},
      {"", false, "", false},
      {":" + code, false, "", false},
      {code.substr(0, 20) + " " + code.substr(20, 19), false, "", false},
  };
  for (const auto& c : cases) {
    auto parsed = pairing::parse_sign_in(c.text);
    // Fatal on a mismatch, because the code below reads either the error or the value according to
    // this result.
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
    if (!parsed) {
      EXPECT_EQ(parsed.error().text, "Paste the 40-character code.");
      continue;
    }
    // For the rows with outer white space this shows that the trimmed code is returned, not the
    // pasted text.
    EXPECT_EQ(parsed->code, code);
    EXPECT_EQ(parsed->otp, c.otp) << c.text;
    EXPECT_EQ(parsed->trust, c.trust) << c.text;
  }
}

// "email" and "retry" become short "verify:" markers, while "wait" and "expired" become full
// sentences. Names are matched exactly, so "Email" gets the mail delivery text like an unknown or
// empty challenge.
TEST(SignInText, ChallengeMessages) {
  struct Case {
    const char* challenge;
    const char* text;
  };
  const Case cases[] = {
      {"wait", "Wait a minute and try pairing again."},
      {"expired", "Verification expired. Create a fresh pairing code."},
      {"email", "verify:email"},
      {"retry", "verify:retry"},
      {"Email", "Email verification failed. Check store mail delivery."},
      {"", "Email verification failed. Check store mail delivery."},
      {"blocked", "Email verification failed. Check store mail delivery."},
  };
  for (const auto& c : cases) EXPECT_EQ(pairing::challenge_message(c.challenge), c.text) << c.challenge;
}

TEST(SignInText, TokenMustBeVisibleAscii) {
  EXPECT_TRUE(pairing::is_usable_token("a"));
  EXPECT_TRUE(pairing::is_usable_token("tok_!~0123456789ABCDEF"));
  // These cover the empty token, space, control characters, DEL (0x7f) and bytes above ASCII. A
  // line break matters most: in a header line it would end that line and begin another.
  for (const char* bad : {"", " ", "tok en", "tok\r\nX-Evil: 1", "tok\n", "tok\t", "t\x7f", "caf\xC3\xA9"})
    EXPECT_FALSE(pairing::is_usable_token(bad)) << bad;
}

TEST(HexDigest, SixtyFourHexDigitsOfEitherCase) {
  const std::string lower(64, 'a');
  EXPECT_TRUE(store::is_hex64(lower));
  EXPECT_TRUE(store::is_hex64(std::string(64, 'F')));
  EXPECT_FALSE(store::is_hex64(std::string(63, 'a')));
  EXPECT_FALSE(store::is_hex64(std::string(65, 'a')));
  // Has the right length, so only the test of the digits can refuse it.
  EXPECT_FALSE(store::is_hex64(std::string(63, 'a') + "g"));
  EXPECT_FALSE(store::is_hex64(""));
}

}  // namespace
}  // namespace qn
