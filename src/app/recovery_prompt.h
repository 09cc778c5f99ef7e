#pragma once

class QWidget;

namespace quillon {

class TToolbarController;

// At start-up: for each recording a crash left behind, one plain question whether to save it
// into Gifs/ (Yes, the default, saves it under the usual name as a stopped recording is saved;
// No deletes it); for each that cannot be read, one message saying where it was kept.
void OfferLeftOverRecordings(QWidget* parent, TToolbarController& controller);

}  // namespace quillon
