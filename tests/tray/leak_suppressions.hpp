#pragma once

#if defined(__SANITIZE_ADDRESS__)
// Leaks inside system libraries that no caller can free, for every tray test program (the
// application object is never destroyed, so what Qt's libraries hold is still held at exit).
// Fontconfig keeps a few blocks of its configuration cache until the process ends. libdbus
// keeps what it allocated for the session bus connection that Qt's tray icon opens (Qt never
// closes a shared connection) until the process ends.
extern "C" __attribute__((used)) inline const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
