#pragma once

namespace zabo::BuildInfo
{
    /** The program's version, "1.3.0". */
    const char* version();

    /** The day the build was configured, like "Mar 21 2025" (no zero-padded day). */
    const char* buildDate();

    /** The addresses of Settings > HELP; an empty one greys its link out. */
    const char* websiteUrl();
    const char* supportEmail();
    const char* manualUrl();
}
