// The standalone's settings file: any bytes through the check that runs before JUCE reads the
// file. Whatever the check accepts is then read as the program reads it: by PropertiesFile from a
// file on disk (its short first read and then the whole file), the audio device setup parsed
// again (getXmlValue), the stored state decoded, and the file written back (PropertiesFile parses
// every value again when it writes).

#include "processor/StandaloneSettingsCheck.h"
#include "tests/support/TemporaryFolder.h"

#include <juce_data_structures/juce_data_structures.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (zabo::findSettingsProblem (data, size).isNotEmpty())
        return 0;

    static const zabo::test::TemporaryFolder folder { "zabo-fuzz-settings" };
    static const auto file = folder.getChildFile ("ZABO.settings");

    if (! file.replaceWithData (data, size))
        __builtin_trap();

    // What the file check says of the file on disk agrees with the check of its bytes.
    if (zabo::checkSettingsFile (file).status != zabo::SettingsFileCheck::Status::ok)
        __builtin_trap();

    juce::PropertiesFile::Options options;
    options.applicationName = "ZABO";
    options.filenameSuffix = ".settings";
    options.millisecondsBeforeSaving = -1;   // written only when asked, below

    {
        juce::PropertiesFile settings (file, options);

        if (auto setup = settings.getXmlValue ("audioSetup"))
            setup->getStringAttribute ("audioOutputDeviceName");

        juce::MemoryBlock state;
        state.fromBase64Encoding (settings.getValue ("filterState"));

        if (state.getSize() > size)
            __builtin_trap();

        settings.setNeedsToBeSaved (true);
        settings.save();
    }

    file.deleteFile();
    return 0;
}
