#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "cache/store/settings.hpp"

namespace stimmwaage::tray {

// What the dialog needs beyond the values: the defaults it shows as placeholders, the notes
// about the environment, and the test of a publish target.
struct SettingsDialogParts {
  std::filesystem::path file;
  cache::SettingsFile values;
  cache::Settings defaults;
  std::string default_site_url;
  std::vector<std::string> notes;
  std::function<std::optional<std::string>(const std::filesystem::path&)> publish_target_problem;
  // Writes the file; throws when it cannot.
  std::function<void(const cache::SettingsFile&)> save;
};

// "Einstellungen": the members of the settings file, each empty for its default. "Speichern"
// checks the values first (addresses with http or https, a publish target that publishing
// would accept) and saves only when all pass; otherwise the problem shows in the dialog.
class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  SettingsDialog(QWidget* parent, SettingsDialogParts parts);

  // The values as entered; no value with the problem shown when one does not pass.
  std::optional<cache::SettingsFile> checked_values();
  // Checks, saves and closes the dialog; false (and the dialog open) when anything failed.
  bool save();

  QLineEdit* site_url = nullptr;
  QLineEdit* publish_target = nullptr;
  QLineEdit* public_site_url = nullptr;
  QSpinBox* interval = nullptr;
  QComboBox* mirror = nullptr;
  QLabel* problem_label = nullptr;
  QPushButton* save_button = nullptr;

 private:
  void show_problem(const std::string& problem);

  SettingsDialogParts parts_;
};

}  // namespace stimmwaage::tray
