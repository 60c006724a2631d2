// Runs the site data export on an application folder whose poll database a scrape run wrote,
// with the shipped "data" and "site" folders of the source tree, for the browser tests.
#include <exception>
#include <iostream>

#include "cache/export/site_data_export.hpp"
#include "cache/store/runtime_paths.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: site_export ROOT RESOURCES\n";
    return 2;
  }
  try {
    stimmwaage::cache::export_site_data(stimmwaage::cache::runtime_paths_for(argv[1], argv[2]));
  } catch (const std::exception& error) {
    std::cerr << "site_export: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
