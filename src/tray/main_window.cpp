/*
 * Builds the window from top to bottom in one vertical layout and passes closing and state changes
 * on to two callbacks. build_window creates the labels behind the public pointers, which are null
 * until then, so it has to run once before set_notes or any other access to them. The labels and
 * buttons are children of the window, and Qt deletes them with it.
 */
#include "tray/main_window.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QPixmap>

#include <fmt/format.h>

#include "tray/qt_text.hpp"
#include "tray/tray_texts.hpp"
#include "tray/ui_font.hpp"

namespace stimmwaage::tray {

namespace {

constexpr int BUTTON_SPACING = 8;

}  // namespace

// Replaces the label's whole style sheet, so a second call changes the colour and drops any other
// style set there.
void set_text_colour(QLabel* label, const char* colour) {
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(QLatin1String(colour)));
}

MainWindow::MainWindow(std::function<void()> on_close_request, std::function<void()> on_state_change)
    : on_close_request_(std::move(on_close_request)), on_state_change_(std::move(on_state_change)) {}

void MainWindow::closeEvent(QCloseEvent* event) {
  // An ignored close event leaves the window open, whatever asked for the close; hiding or ending
  // is up to the callback.
  event->ignore();
  if (on_close_request_) on_close_request_();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Maximising and restoring arrive here too, so the callback has to look at the window's state
  // itself.
  if (event->type() == QEvent::WindowStateChange && on_state_change_) on_state_change_();
}

// No colour keeps the desktop's text colour, and a wrap width of 0 makes a line that does not
// wrap.
QLabel* MainWindow::add_line(QBoxLayout* layout, int space_above, const char* colour, int wrap_width) {
  if (space_above > 0) layout->addSpacing(space_above);
  auto* label = new QLabel(this);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Plain text shows characters such as "<" as they are; by default a label may take them for
  // markup.
  label->setTextFormat(Qt::PlainText);
  if (colour != nullptr) set_text_colour(label, colour);
  if (wrap_width > 0) {
    // A wrapping label takes the row's width up to its wrap width; aligned, it would shrink
    // to its narrowest and wrap every word.
    label->setWordWrap(true);
    label->setMaximumWidth(wrap_width);
    layout->addWidget(label);
  } else {
    layout->addWidget(label, 0, Qt::AlignLeft);
  }
  return label;
}

QPushButton* MainWindow::add_button(QBoxLayout* row, const QString& text, std::function<void()> action,
                                    const QString& tooltip) {
  auto* button = new QPushButton(text, this);
  // The window is the connection's context, so the connection ends with it. An empty action would
  // throw when clicked, so each button needs one that is set.
  QObject::connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
  button->setToolTip(tooltip);
  row->addWidget(button);
  // The gap follows every button, the last one too, so a button at the right end stands 8 pixels
  // from the margin.
  row->addSpacing(BUTTON_SPACING);
  buttons.push_back(button);
  return button;
}

void MainWindow::set_notes(const std::vector<std::string>& notes) {
  QStringList lines;
  for (const std::string& note : notes) lines << QString::fromStdString(note);
  notes_label->setText(lines.join(QLatin1Char('\n')));
  // Hiding the empty label also frees its row in the layout.
  notes_label->setVisible(!lines.isEmpty());
}

void MainWindow::build_window(const QImage& logo, const MainWindowLook& look, const MainWindowActions& actions) {
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(18, 16, 18, 16);
  frame->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setSpacing(0);
  auto* logo_label = new QLabel(this);
  logo_label->setPixmap(QPixmap::fromImage(logo));
  header->addWidget(logo_label, 0, Qt::AlignTop);
  header->addSpacing(12);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  auto* title = new QLabel(qt_text(texts::APP_TITLE), this);
  title->setFont(ui_font(16, true));
  titles->addWidget(title, 0, Qt::AlignLeft);
  // fmt::runtime puts off the check of the text's placeholders to this call: one that does not
  // match the arguments throws while the window is built, not at compile time.
  auto* subtitle = new QLabel(
      QString::fromStdString(fmt::format(fmt::runtime(texts::SUBTITLE), look.site_domain.toStdString())), this);
  set_text_colour(subtitle, "#5e6a62");
  titles->addWidget(subtitle, 0, Qt::AlignLeft);
  // The stretch takes up the height that the logo has beyond the titles, so title and subtitle
  // stay together at the top.
  titles->addStretch(1);
  header->addLayout(titles, 1);
  frame->addLayout(header);

  status_label = add_line(frame, 10);
  next_label = add_line(frame, 4);
  last_check_label = add_line(frame, 4);
  autostart_label = add_line(frame, 4);
  last_publish_label = add_line(frame, 4, "#5e3b00", 720);
  url_label = add_line(frame, 4, "#2d5f88");
  notes_label = add_line(frame, 4, "#5e3b00", 720);
  notes_label->hide();
  frame->addSpacing(12 + 8);

  // Formatted before the rows because the place differs by platform; the other tooltips are fixed
  // texts.
  const QString autostart_tip =
      QString::fromStdString(fmt::format(fmt::runtime(texts::TIP_AUTOSTART), look.autostart_place));
  auto* first_row = new QHBoxLayout();
  first_row->setSpacing(0);
  add_button(first_row, qt_text(texts::BUTTON_OPEN_SITE), actions.open_site, qt_text(texts::TIP_OPEN_SITE));
  add_button(first_row, qt_text(texts::BUTTON_CHECK_NOW), actions.check_now, qt_text(texts::TIP_CHECK_NOW));
  add_button(first_row, qt_text(texts::BUTTON_PUBLISH_NOW), actions.publish_now, qt_text(texts::TIP_PUBLISH_NOW));
  add_button(first_row, qt_text(texts::BUTTON_TEST_PROMPT), actions.simulate_update_prompt,
             qt_text(texts::TIP_TEST_PROMPT));
  first_row->addStretch(1);
  frame->addLayout(first_row);
  frame->addSpacing(8);
  auto* second_row = new QHBoxLayout();
  second_row->setSpacing(0);
  add_button(second_row, qt_text(texts::BUTTON_ACKNOWLEDGE), actions.acknowledge, qt_text(texts::TIP_ACKNOWLEDGE));
  add_button(second_row, qt_text(texts::BUTTON_AUTOSTART), actions.toggle_autostart, autostart_tip);
  add_button(second_row, qt_text(texts::BUTTON_SETTINGS), actions.open_settings, qt_text(texts::TIP_SETTINGS));
  // One of the two buttons takes this place. Without a tray, actions.hide_window is not used, and
  // the window minimises itself without asking the controller.
  if (look.tray_available) {
    add_button(second_row, qt_text(texts::BUTTON_HIDE), actions.hide_window, qt_text(texts::TIP_HIDE));
  } else {
    add_button(second_row, qt_text(texts::BUTTON_MINIMISE), [this] { showMinimized(); }, qt_text(texts::TIP_MINIMISE));
  }
  // The stretch stands before the exit button and pushes it to the right, away from the others; in
  // the first row it comes last and keeps all buttons left.
  second_row->addStretch(1);
  add_button(second_row, qt_text(texts::BUTTON_EXIT), actions.exit_app, qt_text(texts::TIP_EXIT));
  frame->addLayout(second_row);

  // No member keeps this label, since its text is set only here.
  auto* note = add_line(frame, 16, "#5e6a62", 460);
  note->setText(look.note);
  // Extra height gathers below the note, so the lines above keep their spacing when the window
  // grows.
  frame->addStretch(1);
}

}  // namespace stimmwaage::tray
