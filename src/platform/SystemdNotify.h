#pragma once

#include <string>

// Status reports to systemd by its notification protocol: one datagram of "KEY=value"
// lines to the socket named by $NOTIFY_SOCKET (a path, or "@name" for an abstract
// socket). Outside systemd the variable is unset and every call does nothing.
//
// Each call returns true when the datagram was sent, false when there is no socket to
// send to or sending failed; a service goes on either way.

// Any state text, e.g. "READY=1\nSTATUS=...".
bool SystemdNotify(const std::string& state);

// Start-up is complete (Type=notify waits for this).
bool NotifyReady();
// The service is stopping; systemd's stop timeout runs from here.
bool NotifyStopping();
// A free status line, shown by "systemctl status". Line breaks become blanks so the text
// stays one field.
bool NotifyStatus(const std::string& text);
