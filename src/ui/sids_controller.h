// The window's part in SiDS: the servers a live session sends what it
// hears to (File > SiDS Servers...), and the forwarder made for them.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QMenu;
class QWidget;

namespace tirvane {

class RunModel;

// What File > SiDS Servers... sets: the servers, and the satellite's
// catalog number the reports name.
struct SidsChoice {
  QStringList urls;
  std::optional<int> norad;
};

class SidsController : public QObject {
  Q_OBJECT
 public:
  // `window`: the dialog's parent.
  SidsController(RunModel& model, QWidget* window);

  void addFileItems(QMenu* file);
  // Where live sessions send what they hear, with the station's name,
  // place and satellite as the window knows them. `queues`: the folder of
  // the queues on disk.
  void setQueues(std::string queues) { queues_ = std::move(queues); }
  void setServers(const QStringList& urls);
  const QStringList& servers() const { return servers_; }
  // File > SiDS Servers... (the dialog checks what is typed), with what
  // asks the user replaceable so that tests need no dialog.
  void askServers();
  using Asker = std::function<std::optional<SidsChoice>(QWidget*, const SidsChoice& now)>;
  void setServersAsker(Asker asker) { asker_ = std::move(asker); }

 private:
  RunModel& model_;
  QWidget* window_;
  std::string queues_;
  QStringList servers_;
  Asker asker_;
};

}  // namespace tirvane
