/*
 * Builds a window of wrapped text lines above a row of three buttons, and refills it through
 * show_state(), which also fits the height to the new text. The buttons and the window's own close
 * request only call the actions handed over at construction; the window never closes itself.
 */
#include "tray/publish_window.hpp"

#include <algorithm>

#include <QBoxLayout>
#include <QCloseEvent>

#include <fmt/format.h>

#include "tray/main_window.hpp"
#include "tray/qt_text.hpp"
#include "tray/tray_texts.hpp"
#include "tray/ui_font.hpp"

namespace stimmwaage::tray {

namespace {

// In pixels. At the width of 560 the two margins of 18 leave 524, so this cap decides where lines
// break; at the minimum of 520 only 484 are left and the window does.
constexpr int WRAP_WIDTH = 510;
constexpr const char* ERROR_COLOUR = "#9a1f16";
constexpr const char* SUCCESS_COLOUR = "#1f6b36";
constexpr const char* BUILDING_COLOUR = "#2b3440";

// The label belongs to the owner widget. Plain text keeps characters such as < in a message from
// being read as markup, and a null colour leaves the default one.
QLabel* add_wrapped_line(QWidget* owner, QBoxLayout* layout, int space_above, const char* colour) {
  layout->addSpacing(space_above);
  auto* label = new QLabel(owner);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setMaximumWidth(WRAP_WIDTH);
  if (colour != nullptr) set_text_colour(label, colour);
  layout->addWidget(label);
  return label;
}

}  // namespace

PublishWindow::PublishWindow(QWidget* owner, const QIcon& icon, const QString& site_domain,
                             PublishWindowActions actions)
    : QWidget(owner, Qt::Window), actions_(std::move(actions)) {
  setWindowTitle(qt_text(texts::PUBLISH_WINDOW_TITLE));
  setWindowIcon(icon);
  resize(560, 300);
  // As tall as its text: the window grows with a long summary and has no empty space below
  // a short one.
  setMinimumWidth(520);

  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(18, 16, 18, 16);
  frame->setSpacing(0);
  // fmt::runtime puts off the check of the format string, so a wrong placeholder throws here
  // instead of failing to compile.
  auto* heading =
      new QLabel(qt_text(fmt::format(fmt::runtime(texts::PUBLISH_HEADING), std_text(site_domain))), this);
  heading->setFont(ui_font(13, true));
  frame->addWidget(heading, 0, Qt::AlignLeft);
  summary_label = add_wrapped_line(this, frame, 10, nullptr);
  status_label = add_wrapped_line(this, frame, 14, BUILDING_COLOUR);
  detail_label = add_wrapped_line(this, frame, 4, "#5e6a62");
  frame->addSpacing(18);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(0);
  online_button = new QPushButton(qt_text(texts::BUTTON_OPEN_ONLINE), this);
  local_button = new QPushButton(qt_text(texts::BUTTON_OPEN_LOCAL), this);
  close_button = new QPushButton(qt_text(texts::BUTTON_CLOSE), this);
  buttons->addWidget(online_button);
  buttons->addSpacing(8);
  buttons->addWidget(local_button);
  buttons->addSpacing(8);
  // Takes up the spare width, which pushes the close button to the right edge.
  buttons->addStretch(1);
  buttons->addWidget(close_button);
  frame->addLayout(buttons);

  // All three actions must be set, since calling an empty std::function throws.
  connect(online_button, &QPushButton::clicked, this, [this] { actions_.open_public_site(); });
  connect(local_button, &QPushButton::clicked, this, [this] { actions_.open_local_changes(); });
  connect(close_button, &QPushButton::clicked, this, [this] { actions_.close_publish_window(); });
}

void PublishWindow::show_state(const QString& summary, const QString& status, const QString& detail,
                               PublishStage stage) {
  summary_label->setText(summary);
  status_label->setText(status);
  set_text_colour(status_label, stage == PublishStage::error  ? ERROR_COLOUR
                                : stage == PublishStage::done ? SUCCESS_COLOUR
                                                              : BUILDING_COLOUR);
  detail_label->setText(detail);
  const bool open_buttons_enabled = stage != PublishStage::building;
  online_button->setEnabled(open_buttons_enabled);
  local_button->setEnabled(open_buttons_enabled);
  // A window widened to 700 keeps its width, while one narrowed to 520 goes back to 560.
  const int target_width = std::max(width(), 560);
  QLayout* frame = layout();
  // New label texts only mark the layout as outdated; activating it makes the heights asked for
  // next count them.
  frame->activate();
  resize(target_width, frame->hasHeightForWidth() ? frame->totalHeightForWidth(target_width)
                                                  : frame->totalSizeHint().height());
}

void PublishWindow::set_topmost(bool topmost) {
  // Read before the flag changes, so that a window that was hidden stays hidden.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  // Changing a window flag takes the window off the screen.
  if (visible) show();
}

// Refuses the close and passes it on, so that the title bar and the close button take the same
// path.
void PublishWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  actions_.close_publish_window();
}

}  // namespace stimmwaage::tray
