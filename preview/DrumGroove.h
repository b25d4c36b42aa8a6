#pragma once

// Placeholder: the preview engine fills this in.

namespace zabo
{

class DrumGroove
{
};

} // namespace zabo
