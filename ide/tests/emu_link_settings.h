// Link settings of the tests whose run-time talks to an emulated controller: a time-out that a loaded
// machine, or one running sanitized builds, does not reach, since a missed reply would fail the single try.
#pragma once

constexpr int kEmuLinkTimeoutMs = 2000;
constexpr int kEmuLinkRetries = 1;
