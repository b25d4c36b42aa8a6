#pragma once

// A value heard on the host's audio or automation thread may not be passed on there (posting a
// message locks and may allocate on Linux), so the hearer only raises a flag and a timer on the
// message thread takes the change in. One timer serves every such hearer of the process: timers
// of their own would wake the message thread once per hearer for each beat of the clock.

#include <juce_events/juce_events.h>

namespace zabo
{

/** Something that raises a flag on any thread and takes the change in on the message thread. */
class PendingChangeSource
{
public:
    virtual ~PendingChangeSource() = default;

    /** Takes in the pending change, if there is one; true when there was. Message thread only. */
    virtual bool deliverPendingChange() = 0;
};

/** The timer every PendingChangeSource shares. Held through a juce::SharedResourcePointer; a
    source adds itself when made and removes itself when destroyed, on the message thread. */
class PendingChangePoller : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 30;

    PendingChangePoller() = default;
    ~PendingChangePoller() override   { stopTimer(); }

    void add (PendingChangeSource& source)
    {
        sources.addIfNotAlreadyThere (&source);

        if (! isTimerRunning())
            startTimer (pollIntervalMs);
    }

    void remove (PendingChangeSource& source)
    {
        sources.removeFirstMatchingValue (&source);

        if (sources.isEmpty())
            stopTimer();
    }

private:
    void timerCallback() override
    {
        // Taking a change in repaints or moves a control; none adds or removes a source, so the
        // list holds still while it is walked.
        for (auto* source : sources)
            source->deliverPendingChange();
    }

    juce::Array<PendingChangeSource*> sources;

    JUCE_DECLARE_NON_COPYABLE (PendingChangePoller)
};

} // namespace zabo
