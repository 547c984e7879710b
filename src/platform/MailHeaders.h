#pragma once

#include <string>

// Header texts built from data that came from rows (names, subjects). None of the
// results can carry a line break, so no value can add a header line of its own.

// The text with every CR, LF and other control character replaced by a space.
std::string HeaderSafeText(const std::string& text);

// The text as it may stand in a header: as is when it is printable ASCII, else as
// RFC 2047 encoded words ("=?UTF-8?B?...?="), each short enough for one header line.
std::string EncodeHeaderText(const std::string& text);

// "Name" <address> for a mailbox header; just <address> when the name is blank. The
// name is encoded as above (quoted when plain ASCII); the address is stripped of
// control characters and angle brackets.
std::string FormatMailbox(const std::string& displayName, const std::string& address);

// A bare address fit for the SMTP envelope (MAIL FROM / RCPT TO): trimmed, without
// control characters, angle brackets or spaces.
std::string EnvelopeAddress(const std::string& address);
