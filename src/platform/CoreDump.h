#pragma once

// A core dump would hold the database password, so the programs write none: no core
// file, and not dumpable either, as a core handler such as systemd-coredump ignores the
// limit. Children (gbak, with the password in its environment) inherit the zero limit.
void DesativaCoreDump();
