#pragma once

#include <string>

// What a program needs to start a Firebird server of the machine's own installation on
// 127.0.0.1 for a while (the tests, the benchmarks).
namespace demo {

// Where the installation writes its SYSDBA password (ISC_PASSWORD="...").
inline constexpr const char* InstalledPasswordFile = "/etc/firebird/3.0/SYSDBA.password";

// The SYSDBA password the installation generated; empty when the file holds none.
std::string InstalledPassword();

// A TCP port of 127.0.0.1 free at the moment of the call.
int FreeLoopbackPort();

// True when something accepts connections on that port of 127.0.0.1.
bool LoopbackAccepts(int port);

}  // namespace demo
