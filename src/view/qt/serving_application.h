#pragma once
// The application object: a QApplication that keeps the window's thread in line with the
// serving core. Every event the window's thread handles holds the serving turn (a command, a
// host's record, a timer, a widget's resize, a dialog's whole loop), so the core never serves
// while the window changes what is served, and serves in between. Paints, layouts and the
// platform window's own events hold nothing (what they hand on to the widgets comes through
// notify again): the view takes what it paints under a short hold of its own and draws after,
// so a window being resized or painted never holds the board's answer for longer than a copy.
// Nor do the events of a TurnFree object: the view shows through one what served signals
// changed, which the core hands over under locks of their own.
//
// Threads: built and run on the window's thread, which owns the turn.

#include <QApplication>
#include <QObject>
#include <QTimer>

#include "serving/serving_turn.h"

namespace lumora {

// Marks an object whose events hold no turn. What they run must touch nothing the core serves
// from but through locks of its own.
class TurnFree {
 public:
  virtual ~TurnFree() = default;
};

class TurnFreeObject final : public QObject, public TurnFree {};
class TurnFreeTimer final : public QTimer, public TurnFree {};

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
