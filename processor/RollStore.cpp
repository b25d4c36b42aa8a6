#include "RollStore.h"

#include "processor/InputSanitising.h"
#include "processor/UserFileLock.h"
#include "generator/Vocabulary.h"

#include <algorithm>

namespace zabo
{

namespace
{
    // The lock that serialises every read-change-write of the rolls file across processes: a
    // lock file beside the rolls file, in the user's own folder.
    constexpr const char* lockFileName = "rolls.xml.lock";
    constexpr int lockTimeoutMs = 3000;

    bool hasAttribute (const juce::XmlElement& e, const char* name)
    {
        return e.hasAttribute (name);
    }

    int32_t readIndex (const juce::XmlElement& e, const char* name, int32_t fallback, int32_t lo, int32_t hi)
    {
        return hasAttribute (e, name) ? readClampedInt (e.getStringAttribute (name), lo, hi) : fallback;
    }

    float readShare (const juce::XmlElement& e, const char* name, float fallback)
    {
        if (! hasAttribute (e, name))
            return fallback;

        return clampToFloat (readFiniteDouble (e.getStringAttribute (name), (double) fallback), 0.0f, 1.0f, fallback);
    }

    void eraseEqual (std::vector<Roll>& list, const Roll& roll)
    {
        list.erase (std::remove (list.begin(), list.end(), roll), list.end());
    }
}

RollStore::RollStore()
{
    load();
}

juce::File RollStore::getRollsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Korvane")
               .getChildFile ("ZABO")
               .getChildFile ("rolls.xml");
}

//==============================================================================
RollStore::FileContents RollStore::readFile (const juce::File& file)
{
    FileContents contents;

    if (! file.existsAsFile())
        return contents;    // missing, or a folder in its place

    contents.status = FileStatus::unreadable;

    if (file.getSize() > maxFileBytes)
        return contents;

    if (auto root = parseXmlSafely (file.loadFileAsString()))
        return parseDocument (*root);

    return contents;
}

RollStore::FileContents RollStore::parseDocument (const juce::XmlElement& root)
{
    FileContents contents;
    contents.status = FileStatus::unreadable;

    if (! root.hasTagName ("ZaboRolls"))
        return contents;

    const auto version = root.hasAttribute ("version") ? readLeadingInt64 (root.getStringAttribute ("version")) : 1;

    if (version > 1)
    {
        contents.status = FileStatus::newer;
        return contents;
    }

    contents.status = FileStatus::ok;

    for (auto* child : root.getChildIterator())
    {
        if ((int) contents.rolls.size() >= maxSaved)
            break;

        if (child->hasTagName ("Roll"))
            contents.rolls.push_back (rollFromXml (*child));
    }

    return contents;
}

Roll RollStore::rollFromXml (const juce::XmlElement& e)
{
    Roll r;
    r.seed    = readIndex (e, "seed", 1, 1, 999999);
    r.density = readShare (e, "density", 0.5f);
    r.length  = readShare (e, "length", 0.35f);
    r.slide   = readShare (e, "slide", 0.25f);
    r.swing   = readShare (e, "swing", 0.0f);
    r.key     = readIndex (e, "key", 0, 0, 11);
    r.scale   = readIndex (e, "scale", 0, 0, 5);
    r.octave  = readIndex (e, "octave", 1, 0, 3);
    r.range   = readIndex (e, "range", 1, 0, 2);
    r.bars    = readIndex (e, "bars", 1, 0, 2);

    const auto genre = e.getStringAttribute ("genre", "techhouse");
    r.genre = genreId (genreIndexFromId (genre.toRawUTF8()));

    r.saved = hasAttribute (e, "saved") ? truncateToInt64 (readFiniteDouble (e.getStringAttribute ("saved"), 0.0), 0) : 0;
    return r;
}

std::unique_ptr<juce::XmlElement> RollStore::createDocument (const std::vector<Roll>& rolls)
{
    auto root = std::make_unique<juce::XmlElement> ("ZaboRolls");
    root->setAttribute ("version", 1);

    for (const auto& r : rolls)
    {
        auto* e = root->createNewChildElement ("Roll");
        e->setAttribute ("seed", r.seed);
        e->setAttribute ("density", (double) r.density);
        e->setAttribute ("length", (double) r.length);
        e->setAttribute ("slide", (double) r.slide);
        e->setAttribute ("swing", (double) r.swing);
        e->setAttribute ("key", r.key);
        e->setAttribute ("scale", r.scale);
        e->setAttribute ("octave", r.octave);
        e->setAttribute ("range", r.range);
        e->setAttribute ("bars", r.bars);
        e->setAttribute ("genre", r.genre);
        e->setAttribute ("saved", (double) r.saved);
    }

    return root;
}

//==============================================================================
void RollStore::load()
{
    saved.clear();
    readOnly = false;

    auto contents = readFile (getRollsFile());

    if (contents.status == FileStatus::newer)
        readOnly = true;
    else if (contents.status == FileStatus::ok)
        saved = std::move (contents.rolls);
}

RollStore::Outcome RollStore::commit (const std::function<void (std::vector<Roll>&)>& change)
{
    auto changeInMemory = [this, &change]
    {
        change (saved);

        if ((int) saved.size() > maxSaved)
            saved.resize ((size_t) maxSaved);

        return Outcome::sessionOnly;
    };

    if (readOnly)
        return changeInMemory();

    const auto file = getRollsFile();
    file.getParentDirectory().createDirectory();

    const UserFileLock lock (file.getSiblingFile (lockFileName), lockTimeoutMs);

    if (! lock.isLocked())
        return Outcome::failed;

    auto onDisk = readFile (file);

    if (onDisk.status == FileStatus::newer)
    {
        // A newer version wrote the file since this one read it: leave it alone from now on.
        readOnly = true;
        return changeInMemory();
    }

    if (onDisk.status == FileStatus::unreadable)
    {
        // Keep what cannot be read before replacing it; if it cannot be kept, do not replace it.
        const auto backup = file.getSiblingFile ("rolls.xml.bak").getNonexistentSibling();

        if (! file.copyFileTo (backup))
            return Outcome::failed;
    }

    // The change applies to what is on disk; when there is nothing readable there, to this
    // instance's own list, so no roll that this instance knows of is dropped.
    auto list = onDisk.status == FileStatus::ok ? std::move (onDisk.rolls) : saved;
    change (list);

    if ((int) list.size() > maxSaved)
        list.resize ((size_t) maxSaved);

    file.getParentDirectory().createDirectory();

    // writeTo writes a temporary file beside the target, syncs it and renames it into place.
    if (! createDocument (list)->writeTo (file))
        return Outcome::failed;

    saved = std::move (list);
    return Outcome::written;
}

bool RollStore::finish (Outcome outcome)
{
    if (outcome != Outcome::failed && onChange)
        onChange();

    return outcome == Outcome::written;
}

bool RollStore::save()
{
    if (readOnly)
        return false;

    return finish (commit ([] (std::vector<Roll>&) {}));
}

bool RollStore::addSaved (const Roll& roll)
{
    if (isSaved (roll))
        return true;

    auto copy = roll;
    copy.saved = juce::Time::currentTimeMillis();

    return finish (commit ([&copy] (std::vector<Roll>& list)
    {
        if (std::find (list.begin(), list.end(), copy) == list.end())
            list.insert (list.begin(), copy);
    }));
}

bool RollStore::removeSavedAt (int index)
{
    if (index < 0 || index >= (int) saved.size())
        return true;

    const auto roll = saved[(size_t) index];
    return finish (commit ([&roll] (std::vector<Roll>& list) { eraseEqual (list, roll); }));
}

bool RollStore::removeSaved (const Roll& roll)
{
    if (! isSaved (roll))
        return true;

    return finish (commit ([&roll] (std::vector<Roll>& list) { eraseEqual (list, roll); }));
}

bool RollStore::isSaved (const Roll& roll) const
{
    return std::find (saved.begin(), saved.end(), roll) != saved.end();
}

juce::String RollStore::keyScaleText (const Roll& roll)
{
    return juce::String (noteName (((roll.key % 12) + 12) % 12)) + " "
         + juce::String (scaleDisplayName (roll.scale)).toUpperCase();
}

//==============================================================================
void RollStore::pushHistory (const Roll& roll)
{
    if (cursor >= 0 && cursor + 1 < (int) history.size())
        history.erase (history.begin() + cursor + 1, history.end());

    history.push_back (roll);

    if ((int) history.size() > maxHistory)
        history.erase (history.begin(), history.end() - maxHistory);

    cursor = (int) history.size() - 1;
}

void RollStore::replaceCurrent (const Roll& roll)
{
    if (cursor >= 0 && cursor < (int) history.size())
        history[(size_t) cursor] = roll;
}

const Roll* RollStore::goBack (const Roll& current)
{
    if (cursor < 1)
        return nullptr;

    replaceCurrent (current);
    --cursor;
    return &history[(size_t) cursor];
}

const Roll* RollStore::goForward (const Roll& current)
{
    if (! canGoForward())
        return nullptr;

    replaceCurrent (current);
    ++cursor;
    return &history[(size_t) cursor];
}

} // namespace zabo
