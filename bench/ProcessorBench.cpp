// How long an instance takes to start, and what one regenerate costs per style: the figures
// behind "the processor's constructor is fast". Runs with HOME pointing at a temporary folder of its own,
// once with no saved rolls and once with a full rolls file (512 rolls).

#include "processor/FileWriting.h"
#include "processor/RollFileFormat.h"
#include "processor/RollStore.h"
#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "generator/Vocabulary.h"
#include "ui/ZaboPlugin.h"
#include "support/TemporaryFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace
{
    double microseconds (Clock::duration d)
    {
        return std::chrono::duration<double, std::micro> (d).count();
    }

    struct Stats { double median, min, max; };

    Stats statsOf (std::vector<double> samples)
    {
        std::sort (samples.begin(), samples.end());
        return { samples[samples.size() / 2], samples.front(), samples.back() };
    }

    Stats timeConstruction (int runs)
    {
        std::vector<double> samples;

        for (int i = 0; i < runs; ++i)
        {
            const auto start = Clock::now();
            auto p = std::make_unique<zabo::ZaboPlugin>();
            samples.push_back (microseconds (Clock::now() - start));
        }

        return statsOf (samples);
    }

    void setPlain (zabo::ZaboAudioProcessor& p, const char* id, float value)
    {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    const zabo::test::PrivateEnvironment environment;

    std::printf ("ZABO processor benchmark (%s build)\n\n", ZABO_STANDALONE_BUILD ? "standalone" : "plug-in");

    {
        // The first instance also builds the process-wide tables (sound list, scale lists).
        const auto start = Clock::now();
        zabo::ZaboPlugin first;
        std::printf ("first instance in the process:          %9.1f us\n", microseconds (Clock::now() - start));
    }

    const auto empty = timeConstruction (20);
    std::printf ("constructor, no rolls file (20 runs):   median %9.1f us   min %9.1f   max %9.1f\n", empty.median, empty.min, empty.max);

    {
        std::vector<zabo::Roll> rolls;
        for (int i = 1; i <= zabo::RollStore::maxSaved; ++i)
        {
            zabo::Roll r;
            r.seed = i;
            rolls.push_back (r);
        }

        const auto file = zabo::RollStore::getRollsFile();
        file.getParentDirectory().createDirectory();
        juce::MemoryOutputStream out;
        zabo::rollformat::createDocument (rolls)->writeTo (out);
        juce::String error;
        zabo::writeFileChecked (file, file.getSiblingFile ("rolls.xml.tmp"), out.getData(), out.getDataSize(), error);
    }

    const auto full = timeConstruction (20);
    std::printf ("constructor, 512 saved rolls (20 runs): median %9.1f us   min %9.1f   max %9.1f\n\n", full.median, full.min, full.max);

    zabo::ZaboPlugin p;
    constexpr int calls = 2000;

    std::printf ("regenerate (mean of %d calls, a new seed each call through setSeed, its history entry included):\n", calls);
    std::printf ("  %-20s %12s %12s %12s\n", "style", "1 bar", "2 bars", "4 bars");

    for (int genre = 0; genre < zabo::numGenres; ++genre)
    {
        setPlain (p, zabo::ParamIds::genre, (float) genre);
        std::printf ("  %-20s", zabo::genreDisplayName (genre));

        for (int bars = 0; bars < 3; ++bars)
        {
            setPlain (p, zabo::ParamIds::bars, (float) bars);

            const auto start = Clock::now();
            for (int i = 0; i < calls; ++i)
                p.setSeed (zabo::minSeed + (i * 7919) % zabo::maxSeed);  // one regenerate, and the history's entries

            std::printf (" %9.2f us", microseconds (Clock::now() - start) / calls);
        }

        std::printf ("\n");
    }

    {
        // A dropped MIDI line: the vary generator instead of a style.
        const auto model = zabo::MidiStyleModel::fromStateText ("2|9|0|0,2,45,100|3,1,57,92|8,4,45,100|14,2,48,90|16,2,45,100|22,1,52,80|28,3,45,100", "bench");
        p.useMidiSource (model);
        setPlain (p, zabo::ParamIds::vary, 0.7f);

        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            p.setSeed (zabo::minSeed + (i * 7919) % zabo::maxSeed);

        std::printf ("  %-20s %9.2f us  (vary 0.7, %s)\n", "dropped MIDI line", microseconds (Clock::now() - start) / calls,
                     p.hasMidiSource() ? "source loaded" : "source NOT loaded");
    }

    {
        juce::MemoryBlock chunk;
        constexpr int runs = 200;

        auto start = Clock::now();
        for (int i = 0; i < runs; ++i)
            p.getStateInformation (chunk);
        const auto save = microseconds (Clock::now() - start) / runs;

        start = Clock::now();
        for (int i = 0; i < runs; ++i)
            p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        const auto restore = microseconds (Clock::now() - start) / runs;

        std::printf ("\nstate chunk (%d bytes): save %.1f us, restore %.1f us (restore includes a regenerate)\n",
                     (int) chunk.getSize(), save, restore);
    }

    {
        // Hostile chunks just under the size limit: tens of thousands of attributes of one name,
        // or all of different names, or PARAM children of one id. Only the first of
        // each name counts, and finding them must not take a walk of the list per attribute.
        const auto rawChunk = [] (const std::string& text)
        {
            juce::MemoryBlock block;
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) text.size() + 1);
            out.write (text.c_str(), text.size() + 1);
            out.flush();
            return block;
        };

        // Each text is filled up to just under the limit of a megabyte.
        const auto filled = [] (std::string text, const std::function<std::string (int)>& item, const char* end)
        {
            for (int i = 0; text.size() + item (i).size() + std::strlen (end) < 1000000; ++i)
                text += item (i);

            return text + end;
        };

        const std::pair<const char*, std::string> cases[] = {
            { "one attribute name", filled ("<ZABO", [] (int) { return std::string (" zaboDark=\"1\""); }, "/>") },
            { "different names", filled ("<ZABO", [] (int i) { return " a" + std::to_string (i) + "=\"1\""; }, "/>") },
            { "one PARAM id", filled ("<ZABO>", [] (int) { return std::string ("<PARAM id=\"swing\" value=\"0.5\"/>"); }, "</ZABO>") },
            { "96,000 unknown keys", [] { std::string t ("<ZABO zaboSeed=\"7\""); for (int i = 0; i < 96000; ++i) t += " k" + std::to_string (i) + "=\"\""; return t + "/>"; }() },
            { "unknown PARAM ids", filled ("<ZABO>", [] (int i) { return "<PARAM id=\"u" + std::to_string (i) + "\" value=\"1\"/>"; }, "</ZABO>") } };

        std::printf ("\nhostile state chunks just under 1 MB:\n");

        for (const auto& [what, text] : cases)
        {
            const auto chunk = rawChunk (text);
            const auto start = Clock::now();
            p.setStateInformation (chunk.getData(), (int) chunk.getSize());
            const auto restore = microseconds (Clock::now() - start) / 1000.0;

            // The save after it, and a restore of what it wrote followed by a save again, which
            // must give the same bytes.
            juce::MemoryBlock saved, again;
            auto t = Clock::now();
            p.getStateInformation (saved);
            const auto save = microseconds (Clock::now() - t) / 1000.0;

            t = Clock::now();
            p.setStateInformation (saved.getData(), (int) saved.getSize());
            p.getStateInformation (again);
            const auto roundTrip = microseconds (Clock::now() - t) / 1000.0;

            std::printf ("  %-20s %8d bytes  restore %9.1f ms  save %8.1f ms (%d bytes)  restore+save %8.1f ms%s\n",
                         what, (int) chunk.getSize(), restore, save, (int) saved.getSize(), roundTrip,
                         again == saved ? "" : "  DIFFERENT BYTES");

            // The framework's own writing of the same tree, as saving used to do (quadratic in
            // the number of attributes: a minute for the largest cases), on request.
            if (std::getenv ("ZABO_BENCH_FRAMEWORK_SAVE") != nullptr)
            {
                p.setStateInformation (chunk.getData(), (int) chunk.getSize());
                t = Clock::now();
                juce::MemoryBlock framework;
                juce::AudioProcessor::copyXmlToBinary (*p.apvts.copyState().createXml(), framework);
                std::printf ("  %-20s framework createXml + copyXmlToBinary %9.1f ms (%d bytes)\n", "",
                             microseconds (Clock::now() - t) / 1000.0, (int) framework.getSize());
            }
        }
    }

    return 0;
}
