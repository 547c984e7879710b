// Leak checking settings built into every test program, so a plain ctest, a test program
// run by hand and scripts/test all check leaks the same way.

// Firebird unloads its plugins (engine, character sets) when the process ends, and they
// hold thread-local storage; LeakSanitizer then reads the stale thread-local blocks in its
// scan at exit and crashes. Not scanning thread-local storage avoids that; it can only
// make the scan report more, never hide a leak.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

// Firebird's client library keeps its character set converters (iconv) for the life of
// the process, and its engine keeps the ICU data it loads; neither is freed at exit.
// libxml2 (the fiscal XML) brings ICU in at start-up; the engine plugin Firebird then
// opens depends on it, and the dynamic loader's dependency list for that plugin
// (_dl_map_object_deps) is still held when the plugin is unloaded at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\n"
         "leak:libicuuc.so\n"
         "leak:_dl_map_object_deps\n";
}
