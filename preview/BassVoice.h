#pragma once

// Placeholder: the preview engine fills this in.

namespace zabo
{

class BassVoice
{
};

} // namespace zabo
