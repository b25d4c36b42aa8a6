#include "VaryGenerator.h"

namespace zabo
{

Pattern MidiStyleModel::vary (const GeneratorParams& params, const MidiStyleModel&, float)
{
    Pattern p;
    p.bars = (params.bars == 1 || params.bars == 2 || params.bars == 4) ? params.bars : 2;
    p.lengthTicks = p.bars * ticksPerBar;
    p.seed = params.seed;
    return p;
}

} // namespace zabo
