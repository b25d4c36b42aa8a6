// Nothing but the precompiled header that the test programs of one build share.
