#pragma once

namespace stimmwaage::tray {

// The tray program behind main: the self-test, the program without a desktop, or the tray
// icon with its windows. Ends the process itself once the event loop has ended, without
// waiting for a check that is still running; returns only the self-test's status.
int run_tray_program(int argc, char** argv);

// Flushes the output and ends the process at once, leaving background threads behind.
[[noreturn]] void end_process(int status);

}  // namespace stimmwaage::tray
