// Firebird unloads its plugins (engine, character sets) when the process ends, and they
// hold thread-local storage; LeakSanitizer then reads the stale thread-local blocks in its
// scan at exit and crashes. Not scanning thread-local storage avoids that; it can only
// make the scan report more, never hide a leak.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
