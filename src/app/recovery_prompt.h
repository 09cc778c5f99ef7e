#pragma once

#include "recording/recorder.h"

class QWidget;

namespace quillon {

// At start-up: for each recording a crash left behind, one plain question whether to save it
// into Gifs/ (Yes, the default, saves it under the usual name; No deletes it); for each that
// cannot be read, one message saying where it was kept.
void OfferLeftOverRecordings(QWidget* parent, const TRecorderOptions& options);

}  // namespace quillon
