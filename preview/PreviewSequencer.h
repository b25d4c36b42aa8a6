#pragma once

// Placeholder: the preview engine fills this in.

namespace zabo
{

class PreviewSequencer
{
};

} // namespace zabo
