#include "BasslineGenerator.h"

namespace zabo
{

Pattern BasslineGenerator::writeMinDeepTech (const GeneratorParams& params)
{
    Pattern p;
    p.bars = params.bars;
    p.lengthTicks = params.bars * ticksPerBar;
    p.seed = params.seed;
    return p;
}

} // namespace zabo
