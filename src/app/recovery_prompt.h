#pragma once

class QWidget;

namespace quillon {

class TToolbarController;

// At start-up: for each recording a crash left behind, one plain question whether to save it
// into Gifs/ (Yes, the default, saves it under the usual name as a stopped recording is saved;
// No deletes it).
void OfferLeftOverRecordings(QWidget* parent, TToolbarController& controller);

}  // namespace quillon
