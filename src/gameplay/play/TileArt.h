#pragma once
// How the tiles look. The screen builds its templates with these, and the pools make every copy
// the same way: a node cannot be duplicated, so a copy is built again.
namespace platform {
class Node;
}

namespace Uni {

class OnLong;
class OnSimp;

namespace TileArt {

// Fills `node` (origin at the tile's bottom edge) with a tap tile's art and hit box on the notes'
// layer, and returns its component.
OnSimp* BuildSimpleTile(platform::Node& node);
OnLong* BuildLongTile(platform::Node& node);
// The tile the player taps to begin: a tap tile in the start colour, on the start tile's layer.
OnSimp* BuildStartTile(platform::Node& node, const char* caption);

// Puts `node` and everything below it on `layer`.
void SetLayerTree(platform::Node& node, int layer);

}  // namespace TileArt
}  // namespace Uni
