// A read-only line of text for the bottom row that gives way when the row
// is short: it keeps its whole text (to select, copy and read back), shows
// as much of it as fits with an ellipsis at the end, and tells the whole
// text in its tooltip. While it has the focus (a click to select) it is a
// plain line edit, scrolled as the user moves in it.
#pragma once

#include <QLineEdit>

namespace tirvane {

class ElidedLine : public QLineEdit {
  Q_OBJECT
 public:
  explicit ElidedLine(QWidget* parent = nullptr);

  // Shown after the whole text in the tooltip (where the text comes from).
  void setDetail(const QString& detail);
  // Whether the text is wider than the line shows.
  bool cut() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateToolTip();
  QString detail_;
};

}  // namespace tirvane
