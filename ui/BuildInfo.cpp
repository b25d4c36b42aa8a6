/*
 * Each function returns one build fact as a C string, taken straight from a macro of
 * ZaboBuildFacts.h and so fixed at compile time.
 */
#include "ui/BuildInfo.h"

#include "ZaboBuildFacts.h"

namespace zabo::BuildInfo
{
    const char* version()      { return ZABO_FACT_VERSION; }
    const char* buildDate()    { return ZABO_FACT_BUILD_DATE; }
    const char* websiteUrl()   { return ZABO_FACT_WEBSITE_URL; }
    const char* supportEmail() { return ZABO_FACT_SUPPORT_EMAIL; }
    const char* manualUrl()    { return ZABO_FACT_MANUAL_URL; }
}
