// The update suite's signing key, releases and packages, built into this suite too, so the
// hand-over tests publish updates exactly as the update tests do.
#include "update/fixtures.cc"  // NOLINT(bugprone-suspicious-include)
