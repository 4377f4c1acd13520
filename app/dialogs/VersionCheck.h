// The start-up version check: fetches a short version text from the maker's version endpoint
// without blocking the UI thread and, when it names a newer version than the program's own,
// says so. The fetched bytes are only ever read as a version text.
#pragma once

#include <functional>
#include <string>

namespace TVersionCheck {

// The endpoint's address: the per-machine setting "VersionURL" under the program's key, else
// the built-in address.
std::string VersionEndpoint();
inline constexpr char kDefaultVersionEndpoint[] =
    "https://www.dravemont.example/paperwick/version.txt";

// Answers what the endpoint gave as a version text, or "": only http and https, no redirects
// followed, at most 49 bytes, only digits, points, commas and blanks. A fetch that fails, runs
// over `timeoutMs`, or brings 50 bytes or more answers "".
std::string AcceptVersionText(const std::string& bytes);

// Starts the fetch and returns at once; `done` runs later on the calling (UI) thread with the
// text or "".
void FetchVersionText(const std::string& address, std::function<void(const std::string&)> done,
                      int timeoutMs = 15000);

// The whole check: fetch, compare with `ownVersion` and, when the fetched one is newer, show
// `newVersionText` + " - " + the fetched text in an information message with "OK". `finished`
// (may be empty) runs at the end with true when the message was shown. Nothing is shown on
// any failure.
void RunVersionCheck(const std::string& address, const std::string& ownVersion,
                     std::function<std::string()> newVersionText,
                     std::function<void(bool shown)> finished = {}, int timeoutMs = 15000);

} // namespace TVersionCheck
