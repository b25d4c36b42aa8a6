#pragma once

// The sizes the editor's panel is offered at, as a scale of its design size. A stored size is
// held within them.

#include <array>

namespace zabo
{

/** The panel sizes the size buttons offer, left to right. */
constexpr std::array<float, 3> panelScales { 0.75f, 1.0f, 1.25f };

constexpr float minPanelScale = panelScales.front();
constexpr float maxPanelScale = panelScales.back();

} // namespace zabo
