#pragma once

namespace stimmwaage::tray {

// The tray program behind main: --help and --version, the self-test, the program without a
// desktop, or the tray icon with its windows. Returns the exit status once everything it
// started has ended: 0, 1 when the start failed, 2 without a display, 3 when the root is
// held by a program that cannot be asked to show itself.
int run_tray_program(int argc, char** argv);

}  // namespace stimmwaage::tray
