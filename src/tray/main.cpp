/*
 * Runs the tray program and turns an escaping std::exception into an error line and status 1.
 */
#include <exception>
#include <iostream>

#include "tray/tray_program.hpp"

int main(int argc, char** argv) {
  try {
    return stimmwaage::tray::run_tray_program(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "Stimmwaage Monitor: " << error.what() << '\n';
    return 1;
  }
}
