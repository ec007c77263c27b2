// The window's part in SiDS: the servers a live session sends what it
// hears to (File > SiDS Servers...), and the forwarder made for them.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "ui/dialogs.h"

class QMenu;
class QWidget;

namespace tirvane {

class RunModel;


class SidsController : public QObject {
  Q_OBJECT
 public:
  // `window`: the dialog's parent.
  // `dialogs`: the window's, whose SiDS servers question it asks (the
  // real dialog where it is empty).
  SidsController(RunModel& model, QWidget* window, Dialogs& dialogs);

  void addFileItems(QMenu* file);
  // Where live sessions send what they hear, with the station's name,
  // place and satellite as the window knows them. `queues`: the folder of
  // the queues on disk.
  void setQueues(std::string queues) { queues_ = std::move(queues); }
  void setServers(const QStringList& urls);
  const QStringList& servers() const { return servers_; }
  // File > SiDS Servers... (the dialog checks what is typed).
  void askServers();

 private:
  RunModel& model_;
  QWidget* window_;
  std::string queues_;
  QStringList servers_;
  Dialogs& dialogs_;
};

}  // namespace tirvane
