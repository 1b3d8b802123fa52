#pragma once
// The application object: a QApplication that keeps the window's thread in line with the
// serving core. Every event the window's thread handles holds the serving turn (a command, a
// host's record, a timer, a widget's resize, a dialog's whole loop), so the core never serves
// while the window changes what is served, and serves in between. Paints, layouts and the
// platform window's own events hold nothing (what they hand on to the widgets comes through
// notify again): the view takes what it paints under a short hold of its own and draws after,
// so a window being resized or painted never holds the board's answer for longer than a copy.
//
// Threads: built and run on the window's thread, which owns the turn.

#include <QApplication>
#include <QObject>

#include "serving/serving_turn.h"

namespace lumora {

class ServingApplication final : public QApplication {
 public:
  ServingApplication(int& argc, char** argv);

  ServingTurn& turn() { return turn_; }
  // The turn of the running application; null when the application is not one of these.
  static ServingTurn* Turn();

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  bool HoldsFor(const QObject* receiver, const QEvent* event) const;

  ServingTurn turn_;
  QObject lent_work_;  // receives the core's wake for lent work, which holds nothing itself
};

}  // namespace lumora
