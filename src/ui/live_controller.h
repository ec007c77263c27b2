// The window's part in live reception: File > Connect... (its dialog; the
// server and folder remembered between runs), Disconnect and Reconnect
// Now, and the live indicator beside the status line, told afresh every
// second and with every status: connected or not, the time since the last
// frame, the records, the alarms, and in its tooltip each SiDS server.
#pragma once

#include <QObject>
#include <QString>

#include "ui/dialogs.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QWidget;

namespace tirvane {

class RunModel;

// Why a session could not be recorded into this folder; empty when it can.
QString LiveFolderProblem(const QString& folder);

class LiveController : public QObject {
  Q_OBJECT
 public:
  // `window`: the dialog's parent; `indicator`: the bottom row's label,
  // which the window places (its text: glance(), cut to what fits).
  LiveController(RunModel& model, QWidget* window, QLabel* indicator, Dialogs& dialogs);

  // Connect..., Disconnect and Reconnect Now.
  void addFileItems(QMenu* file);
  // Connects as File > Connect... does (the command line's --connect).
  void connectTo(const LiveTarget& target);
  // The window decodes (or is done): Disconnect and Reconnect Now wait.
  void setBusy(bool busy);
  // The indicator's whole text.
  const QString& glance() const { return glance_; }

 signals:
  // The indicator's text or its showing changed: the window lays out its
  // bottom row anew.
  void glanceChanged();

 private:
  void connectToServer();
  void showGlance();

  RunModel& model_;
  QWidget* window_;
  QLabel* indicator_;
  Dialogs& dialogs_;
  QTimer* ticker_;  // the time since the last frame
  QAction* disconnect_ = nullptr;
  QAction* reconnect_ = nullptr;  // while a session waits to try again
  QString glance_;
};

}  // namespace tirvane
