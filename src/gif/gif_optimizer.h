#pragma once

#include "gif/gif_image.h"
#include "gif/gif_types.h"

namespace quillon {

// Folds every colour table in use into one global table ordered by use: unused colours are
// dropped, duplicates folded, at most 256 colours kept (255 plus one shared black transparent
// entry at the end when some frame shows transparent pixels); colours beyond the limit take the
// kept colour with the nearest component sum. Every frame is rewritten to the new table and its
// local table emptied.
void MergeColorMaps(TGIFImage& document);

// Shrinks the animation in place with the chosen steps (ooCrop, ooMerge, ooCleanup, ooColorMap),
// reporting "Optimizing..." progress. The reduction mode, dither mode and bit count are accepted
// for the caller's sake and do not change the result.
void OptimizeAnimation(TGIFImage& document, TOptimizationFlags flags, TReductionMode reductionMode,
                       TDitherMode ditherMode, int bitCount);

// Makes every pixel of `frame` that shows the same colour as `previous` (the frame it is drawn
// over) transparent, so only the changes remain. Nothing happens without room for a
// transparent colour, or when `previous` is missing or is disposed of afterwards.
void MergeWithPrevious(TGIFSubImage& frame, const TGIFSubImage* previous);

// A colour index `frame` can use as its transparent colour: a black entry appended to its local
// table, else the transparent index another frame shares over the global table, else a black
// entry appended to the global table.
int AcquireTransparentIndex(TGIFSubImage& frame);

// Cuts the fully transparent columns and rows off the edges of a transparent frame, moving it
// accordingly; a frame that is transparent all over is reset to empty.
void CropTransparentBorder(TGIFSubImage& frame);

}  // namespace quillon
