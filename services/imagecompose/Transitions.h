// The transitions of the compose catalogue: their categories, names and ids, and the renderer
// that draws one between two pictures at a position from 0 (all "from") to 1 (all "to").
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace imagecompose {

struct Transition {
    int id;
    int category;
    const char* name;
};

const std::vector<std::string>& Categories();
const std::vector<Transition>& Transitions();
// The transitions of a category in catalogue order; category -1 gives all of them.
std::vector<const Transition*> TransitionsOf(int category);
const Transition* FindTransition(int id);

// Both pictures are ARGB32 of one size (`to` is scaled to `from`'s when it differs). Tiles
// (at least 1 each way) shape the blinds and the checkerboard. An unknown id answers a copy
// of `from`; t is clamped to 0..1.
QImage RenderTransition(int id, const QImage& from, const QImage& to, double t, int tilesWide,
                        int tilesHigh);

} // namespace imagecompose
