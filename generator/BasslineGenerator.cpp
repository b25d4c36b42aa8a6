#include "BasslineGenerator.h"

namespace zabo
{

GeneratorParams BasslineGenerator::sanitise (const GeneratorParams& params) noexcept
{
    return params;
}

Pattern BasslineGenerator::generate (const GeneratorParams& params)
{
    const auto p = sanitise (params);

    switch (p.genre)
    {
        case 1:  return writeLatinTechHouse (p);
        case 2:  return writeMinDeepTech (p);
        case 3:  return writeMinimalBass (p);
        case 4:  return writeFunkDisco (p);
        case 5:  return writeUkGarage (p);
        default: return writeTechHouse (p);
    }
}

int32_t BasslineGenerator::swingTicks (float) noexcept { return 0; }

void addSlides (std::vector<GeneratedNote>&, Pcg32&, float, int32_t) {}

} // namespace zabo
