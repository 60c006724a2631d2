/*
 * Builds the settings form, reads it back and hands the result to the caller's save function. The
 * constructor fills the widgets from parts_.values and shows defaults as placeholders, so a blank
 * line stands for the default. The save button runs save(), which takes a new set of values from
 * checked_values(), passes it to parts_.save and closes the dialog only once that has returned.
 * Cancelling calls none of these. The widgets belong to the dialog through Qt's parent ownership,
 * so the member pointers are never deleted by hand.
 */
#include "tray/settings_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "tray/main_window.hpp"
#include "tray/qt_text.hpp"
#include "tray/tray_texts.hpp"

namespace stimmwaage::tray {

namespace {

QString placeholder(const std::string& default_value) {
  // fmt::runtime moves the check of the template to run time: a malformed text throws
  // fmt::format_error here instead of failing the build.
  return QString::fromStdString(fmt::format(fmt::runtime(texts::SETTINGS_DEFAULT_PLACEHOLDER), default_value));
}

std::optional<std::string> entered(const QLineEdit* field) {
  // Trimming makes a field that holds only spaces the same as an empty one.
  const std::string text = field->text().trimmed().toStdString();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// The argument is moved from before the body runs, so everything below has to read parts_, not
// parts.
SettingsDialog::SettingsDialog(QWidget* parent, SettingsDialogParts parts) : QDialog(parent), parts_(std::move(parts)) {
  setWindowTitle(qt_text(texts::SETTINGS_TITLE));
  setMinimumWidth(560);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();

  site_url = new QLineEdit(QString::fromStdString(parts_.values.site_url.value_or("")), this);
  site_url->setPlaceholderText(placeholder(parts_.default_site_url));
  form->addRow(qt_text(texts::SETTINGS_SITE_URL), site_url);

  publish_target = new QLineEdit(
      QString::fromStdString(parts_.values.publish_target ? parts_.values.publish_target->string() : ""), this);
  publish_target->setPlaceholderText(placeholder(parts_.defaults.publish_target.string()));
  form->addRow(qt_text(texts::SETTINGS_PUBLISH_TARGET), publish_target);

  public_site_url = new QLineEdit(QString::fromStdString(parts_.values.public_site_url.value_or("")), this);
  public_site_url->setPlaceholderText(placeholder(parts_.defaults.public_site_url));
  form->addRow(qt_text(texts::SETTINGS_PUBLIC_SITE_URL), public_site_url);

  interval = new QSpinBox(this);
  // The upper limit is a week, 7 * 24 * 60 = 10080 minutes. The range must be set before the
  // value: under Qt's default of 0 to 99, a stored 120 would become 99. A stored value outside
  // this range is moved to the nearer limit.
  interval->setRange(cache::MINIMUM_CHECK_INTERVAL_MINUTES, 7 * 24 * 60);
  interval->setSuffix(qt_text(texts::SETTINGS_INTERVAL_SUFFIX));
  interval->setValue(parts_.values.check_interval_minutes.value_or(cache::POLL_INTERVAL_SECONDS / 60));
  form->addRow(qt_text(texts::SETTINGS_INTERVAL), interval);

  mirror = new QComboBox(this);
  mirror->addItem(qt_text(texts::SETTINGS_MIRROR_AUTO));
  mirror->addItem(qt_text(texts::SETTINGS_MIRROR_YES));
  mirror->addItem(qt_text(texts::SETTINGS_MIRROR_NO));
  // The index follows the order of the addItem calls, and checked_values() relies on the same
  // order: no value is 0, true is 1, false is 2.
  mirror->setCurrentIndex(!parts_.values.mirror ? 0 : *parts_.values.mirror ? 1 : 2);
  form->addRow(qt_text(texts::SETTINGS_MIRROR), mirror);
  layout->addLayout(form);

  auto* file_line = new QLabel(
      QString::fromStdString(fmt::format(fmt::runtime(texts::SETTINGS_FILE_LINE), parts_.file.string())), this);
  // Plain text keeps QLabel from reading characters in the path as markup.
  file_line->setTextFormat(Qt::PlainText);
  file_line->setWordWrap(true);
  set_text_colour(file_line, "#5e6a62");
  layout->addWidget(file_line);
  for (const std::string& note : parts_.notes) {
    auto* line = new QLabel(
        QString::fromStdString(fmt::format(fmt::runtime(texts::SETTINGS_ENVIRONMENT_WINS), note)), this);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    set_text_colour(line, "#5e3b00");
    layout->addWidget(line);
  }
  problem_label = new QLabel(this);
  problem_label->setTextFormat(Qt::PlainText);
  problem_label->setWordWrap(true);
  set_text_colour(problem_label, "#9a1f16");
  problem_label->hide();
  layout->addWidget(problem_label);

  auto* buttons = new QDialogButtonBox(this);
  save_button = buttons->addButton(qt_text(texts::SETTINGS_SAVE), QDialogButtonBox::AcceptRole);
  buttons->addButton(qt_text(texts::SETTINGS_CANCEL), QDialogButtonBox::RejectRole);
  // Accepting goes through the checks; the box's own accept would close the dialog at once.
  QObject::connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void SettingsDialog::show_problem(const std::string& problem) {
  problem_label->setText(QString::fromStdString(problem));
  problem_label->show();
}

std::optional<cache::SettingsFile> SettingsDialog::checked_values() {
  // Starts empty and not from parts_.values, so a member that is not set below is missing from
  // what gets saved, even if it had a value when the dialog opened.
  cache::SettingsFile values;
  const struct {
    const QLineEdit* field;
    std::string_view name;
    std::optional<std::string>* member;
  } addresses[] = {{site_url, texts::SETTINGS_SITE_URL, &values.site_url},
                   {public_site_url, texts::SETTINGS_PUBLIC_SITE_URL, &values.public_site_url}};
  for (const auto& address : addresses) {
    *address.member = entered(address.field);
    // A blank address needs no check; its member stays without a value.
    if (!*address.member) continue;
    if (const auto problem = cache::address_problem(**address.member)) {
      show_problem(fmt::format(fmt::runtime(texts::SETTINGS_BAD_ADDRESS), address.name, *problem));
      return std::nullopt;
    }
  }
  if (const auto target = entered(publish_target)) {
    values.publish_target = std::filesystem::path(*target);
    // The caller's function decides: a text is the reason for refusing, no value means the folder
    // is accepted.
    if (const auto refusal = parts_.publish_target_problem(*values.publish_target)) {
      show_problem(fmt::format(fmt::runtime(texts::SETTINGS_BAD_TARGET), *refusal));
      return std::nullopt;
    }
  }
  // An interval equal to the default is left out, even if the file named it before.
  if (interval->value() != cache::POLL_INTERVAL_SECONDS / 60) values.check_interval_minutes = interval->value();
  // Index 0, the automatic choice, leaves the member without a value.
  if (mirror->currentIndex() > 0) values.mirror = mirror->currentIndex() == 1;
  return values;
}

bool SettingsDialog::save() {
  const std::optional<cache::SettingsFile> values = checked_values();
  if (!values) return false;
  try {
    parts_.save(*values);
  } catch (const std::exception& error) {
    show_problem(fmt::format(fmt::runtime(texts::SETTINGS_NOT_SAVED), error.what()));
    return false;
  }
  // Reached only when saving did not throw; after a failure the entries stay on screen for another
  // try.
  accept();
  return true;
}

}  // namespace stimmwaage::tray
