#include "RollStore.h"

#include "processor/FileWriting.h"
#include "processor/InputSanitising.h"
#include "processor/UserFileLock.h"
#include "generator/FileReading.h"
#include "generator/Vocabulary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zabo
{

namespace
{
    /** Makes the folder and any missing parents. JUCE gives up on a parent that another program
        creates at the same moment (its mkdir then fails with "exists") and never makes the rest,
        so each level is tried again while the path still lacks a folder. */
    juce::String makeFolder (const juce::File& folder)
    {
        juce::String error;

        for (int attempt = 0; attempt < 16 && ! folder.isDirectory(); ++attempt)
            error = folder.createDirectory().getErrorMessage();

        return error;   // the last failure's text, when there was one
    }

    /** Whether an error text (fileErrorText, or the framework's) says the disk has no room. */
    bool isDiskFullText (const juce::String& error)
    {
        return error.equalsIgnoreCase (fileErrorText (ENOSPC)) || error.equalsIgnoreCase (fileErrorText (EDQUOT));
    }

    const char* const diskFullText = "the disk is full (no room is left on it for new files)";

    // The lock that serialises every read-change-write of the rolls file across processes: a
    // lock file beside the rolls file, in the user's own folder.
    constexpr const char* lockFileName = "rolls.xml.lock";

    // A change waiting for the lock is tried again this often; the user hears of it once it has
    // waited longer than busyTellMs. One that failed to write is tried again after failedRetryMs.
    constexpr juce::uint32 busyRetryMs = 250;
    constexpr juce::uint32 busyTellMs = 5000;
    constexpr juce::uint32 failedRetryMs = 10000;

    // The changes a store could not write before it closed: "rolls.xml.changes-" followed by the
    // time of the write (15 digits, so the names sort by it), the process id and a count.
    constexpr const char* changesPrefix = "rolls.xml.changes-";

    // What one write reads of the files of changes: every file of them at once (so that their
    // changes apply in the order they were made), up to this many bytes; files beyond wait for
    // the next write. Sixteen full files, far more than sessions ever leave.
    constexpr size_t maxChangesBytesPerWrite = 16 * (size_t) RollStore::maxChangesFileBytes;

    // The start of a file of changes read to learn its version: the declaration and the root's
    // start tag.
    constexpr size_t changesHeadBytes = 4096;

    // A set-aside message names this many files of changes at most.
    constexpr int maxNamesTold = 8;

    // Temporary files written without the lock (another process may be writing one right now)
    // are only removed once they are this old.
    constexpr juce::int64 staleTemporaryMs = 10 * 60 * 1000;

    bool isChangesFileName (const juce::String& name)
    {
        const auto prefixLength = (int) std::strlen (changesPrefix);
        return name.startsWith (changesPrefix) && name.length() > prefixLength
            && name.substring (prefixLength).containsOnly ("0123456789-");
    }

    /** Temporary files that writes killed midway left behind: the one written under the lock
        ("rolls.xml.tmp"), the names of earlier versions ("rolls_temp*.xml"), and, once they are
        old, the ones written without the lock (per process, and files of changes). */
    juce::Array<juce::File> findLeftovers (const juce::File& rollsFile, const juce::File& target)
    {
        juce::Array<juce::File> found;
        const auto now = juce::Time::getCurrentTime();
        const auto name = target.getFileName();

        auto isOld = [&now] (const juce::File& f)
        {
            return (now - f.getLastModificationTime()).inMilliseconds() > staleTemporaryMs;
        };

        juce::Array<juce::File> folders { rollsFile.getParentDirectory() };
        folders.addIfNotAlreadyThere (target.getParentDirectory());

        for (const auto& folder : folders)
        {
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            {
                const auto n = f.getFileName();
                const bool leftover = n.matchesWildcard ("rolls_temp*.xml", false)
                                   || n == name + ".tmp" || n == rollsFile.getFileName() + ".tmp"
                                   || ((n.startsWith (name + ".tmp-") || (n.startsWith (changesPrefix) && n.endsWith (".tmp")))
                                        && isOld (f));

                if (leftover && ! f.isSymbolicLink() && ! found.contains (f))
                    found.add (f);
            }
        }

        return found;
    }

    /** Removes the temporary files that writes killed midway left behind (see findLeftovers); only
        while the lock is held, so that no other writer can be busy with one. */
    void removeLeftovers (const juce::File& rollsFile, const juce::File& target)
    {
        for (const auto& stale : findLeftovers (rollsFile, target))
            stale.deleteFile();
    }

    /** The files of changes that a newer version wrote, found once per process and not read
        again while they stay as they are: their path, device, inode, size and modification time. */
    class NewerChangesFiles
    {
    public:
        static std::string keyOf (const juce::File& file, const struct stat& info)
        {
            return file.getFullPathName().toStdString() + '\n' + std::to_string (info.st_dev) + ':' + std::to_string (info.st_ino)
                 + ':' + std::to_string (info.st_size) + ':' + std::to_string (info.st_mtim.tv_sec)
                 + '.' + std::to_string (info.st_mtim.tv_nsec);
        }

        static bool contains (const std::string& key)
        {
            auto& known = get();
            const std::lock_guard<std::mutex> guard (known.mutex);
            return known.keys.count (key) != 0;
        }

        static void add (const std::string& key)
        {
            auto& known = get();
            const std::lock_guard<std::mutex> guard (known.mutex);

            // Bounded: a folder of endless such files costs a look at each one's start again.
            if (known.keys.size() >= 4096)
                known.keys.clear();

            known.keys.insert (key);
        }

    private:
        static NewerChangesFiles& get()
        {
            static NewerChangesFiles known;
            return known;
        }

        std::mutex mutex;
        std::set<std::string> keys;
    };

    /** The one message that tells what a write set aside: an unreadable rolls file and the files
        of changes that could not be read. */
    juce::String setAsideMessage (const juce::File& rollsFile, const juce::File& rollsSetAside,
                                  const juce::Array<juce::File>& changesSetAside)
    {
        juce::StringArray parts;

        if (rollsSetAside != juce::File())
            parts.add ("The saved rolls file " + rollsFile.getFullPathName() + " could not be read. It was set aside as "
                       + rollsSetAside.getFullPathName() + " and a new one was written.");

        if (changesSetAside.size() == 1)
        {
            parts.add ("A file of saved-roll changes could not be read. It was set aside as "
                       + changesSetAside.getFirst().getFullPathName() + ".");
        }
        else if (changesSetAside.size() > 1)
        {
            juce::StringArray names;

            for (int i = 0; i < juce::jmin (maxNamesTold, changesSetAside.size()); ++i)
                names.add (changesSetAside.getReference (i).getFileName());

            auto part = juce::String (changesSetAside.size()) + " files of saved-roll changes could not be read. They were set aside in "
                      + changesSetAside.getFirst().getParentDirectory().getFullPathName() + ": "
                      + names.joinIntoString (", ");

            if (changesSetAside.size() > maxNamesTold)
                part << " and " << (changesSetAside.size() - maxNamesTold) << " more, each named as before with .bak added";

            parts.add (part + ".");
        }

        return parts.joinIntoString ("\n\n");
    }

    void writeRollAttributes (juce::XmlElement& e, const Roll& r)
    {
        e.setAttribute ("seed", r.seed);
        e.setAttribute ("density", (double) r.density);
        e.setAttribute ("length", (double) r.length);
        e.setAttribute ("slide", (double) r.slide);
        e.setAttribute ("swing", (double) r.swing);
        e.setAttribute ("key", r.key);
        e.setAttribute ("scale", r.scale);
        e.setAttribute ("octave", r.octave);
        e.setAttribute ("range", r.range);
        e.setAttribute ("bars", r.bars);
        e.setAttribute ("genre", r.genre);
        e.setAttribute ("saved", (double) r.saved);
    }

    /** The XML of a file's bytes: UTF-8 text up to the first zero byte, checked before the XML
        reader sees it (see isSafeXmlText); null with the reason when it cannot be read. */
    std::unique_ptr<juce::XmlElement> parseCheckedXml (const void* data, size_t numBytes, int64_t maxBytes,
                                                       juce::String& problem)
    {
        // The bytes are checked before they become a juce::String (see isValidUtf8).
        const auto* bytes = static_cast<const char*> (data);
        const auto* zero = bytes != nullptr ? static_cast<const char*> (std::memchr (bytes, 0, numBytes)) : nullptr;
        const auto length = zero != nullptr ? (size_t) (zero - bytes) : numBytes;

        if (bytes == nullptr || length > (size_t) maxBytes)
        {
            problem = "it is larger than any file ZABO writes";
            return {};
        }

        if (! isValidUtf8 (bytes, length))
        {
            problem = "it is not UTF-8 text";
            return {};
        }

        auto root = parseXmlSafely (juce::String::fromUTF8 (bytes, (int) length));

        if (root == nullptr)
            problem = "it is not a saved-rolls file";

        return root;
    }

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

RollStore::~RollStore()
{
    if (pending.empty() || readOnly)
        return;

    // One more try, without waiting; what still waits is kept beside the list for the next store
    // that holds the lock (nobody is left to tell of a failure).
    if (flush (false) == Outcome::written || pending.empty())
        return;

    juce::String error;
    writeChangesBeside (pending, error);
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

    if (! file.exists() || file.isDirectory())
        return contents;    // missing, or a folder in its place

    contents.status = FileStatus::unreadable;
    std::vector<uint8_t> data;

    if (! readRegularFileChecked (file, maxFileBytes, data, contents.problem, contents.opened))
        return contents;

    auto parsed = parseBytes (data.data(), data.size());
    parsed.opened = true;
    return parsed;
}

RollStore::FileContents RollStore::parseBytes (const void* data, size_t numBytes)
{
    FileContents contents;
    contents.status = FileStatus::unreadable;

    if (auto root = parseCheckedXml (data, numBytes, maxFileBytes, contents.problem))
        return parseDocument (*root);

    return contents;
}

RollStore::FileContents RollStore::parseDocument (const juce::XmlElement& root)
{
    FileContents contents;
    contents.status = FileStatus::unreadable;

    if (! root.hasTagName ("ZaboRolls"))
    {
        contents.problem = "it is not a saved-rolls file";
        return contents;
    }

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
    r.seed    = readIndex (e, "seed", minSeed, minSeed, maxSeed);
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
        writeRollAttributes (*root->createNewChildElement ("Roll"), r);

    return root;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> RollStore::createChangesDocument (const std::vector<Change>& changes)
{
    auto root = std::make_unique<juce::XmlElement> ("ZaboRollChanges");
    root->setAttribute ("version", 1);

    for (const auto& c : changes)
    {
        auto* e = root->createNewChildElement (c.add ? "Add" : "Remove");
        writeRollAttributes (*e, c.roll);
        e->setAttribute ("at", (double) c.at);
    }

    return root;
}

bool RollStore::parseChanges (const void* data, size_t numBytes, std::vector<Change>& changes, bool& newer)
{
    newer = false;
    juce::String problem;
    const auto root = parseCheckedXml (data, numBytes, maxChangesFileBytes, problem);

    if (root == nullptr || ! root->hasTagName ("ZaboRollChanges"))
        return false;

    if (root->hasAttribute ("version") && readLeadingInt64 (root->getStringAttribute ("version")) > 1)
    {
        newer = true;
        return false;
    }

    int count = 0;

    for (auto* child : root->getChildIterator())
    {
        if (count >= maxChangesPerFile)
            break;

        const bool add = child->hasTagName ("Add");

        if (! add && ! child->hasTagName ("Remove"))
            continue;

        const auto at = child->hasAttribute ("at") ? truncateToInt64 (readFiniteDouble (child->getStringAttribute ("at"), 0.0), 0) : 0;
        changes.push_back ({ add, rollFromXml (*child), at });
        ++count;
    }

    return true;
}

juce::Array<juce::File> RollStore::findChangesBeside()
{
    juce::Array<juce::File> found;

    for (const auto& f : getRollsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                              juce::String (changesPrefix) + "*"))
        if (isChangesFileName (f.getFileName()) && ! f.isSymbolicLink())
            found.add (f);

    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compare (b.getFileName()) < 0; });
    return found;
}

bool RollStore::writeChangesBeside (const std::vector<Change>& changes, juce::String& error)
{
    static std::atomic<int> written { 0 };
    const auto folder = getRollsFile().getParentDirectory();
    makeFolder (folder);

    for (size_t first = 0; first < changes.size(); first += (size_t) maxChangesPerFile)
    {
        const auto end = std::min (changes.size(), first + (size_t) maxChangesPerFile);
        const std::vector<Change> part (changes.begin() + (std::ptrdiff_t) first, changes.begin() + (std::ptrdiff_t) end);

        const auto name = juce::String (changesPrefix)
                        + juce::String (juce::jmax ((juce::int64) 0, juce::Time::currentTimeMillis())).paddedLeft ('0', 15)
                        + "-" + juce::String ((int) ::getpid()) + "-" + juce::String (++written);
        const auto target = folder.getChildFile (name);

        juce::MemoryOutputStream out;
        createChangesDocument (part)->writeTo (out);

        if (! writeFileChecked (target, target.getSiblingFile (name + ".tmp"), out.getData(), out.getDataSize(), error))
            return false;
    }

    return true;
}

std::optional<juce::int64> RollStore::changesVersionAtStart (const void* data, size_t numBytes)
{
    // Only the plainest start is taken as telling: a declaration, white space and the start tag
    // with quoted attributes (no comment, DOCTYPE or entity, which the XML reader handles its own
    // way), so that whatever it tells, the reader would find too.
    const auto* p = static_cast<const char*> (data);
    const auto* end = p != nullptr ? p + numBytes : p;

    if (const auto* zero = p != nullptr ? static_cast<const char*> (std::memchr (p, 0, numBytes)) : nullptr)
        end = zero;     // the text ends at a zero byte

    auto startsWith = [&] (const char* text)
    {
        const auto length = std::strlen (text);
        return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
    };

    auto skipWhiteSpace = [&]
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    };

    auto isNameChar = [] (char c)
    {
        return juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) (unsigned char) c)
            || c == '_' || c == '-' || c == ':' || c == '.';
    };

    auto readName = [&]
    {
        const auto* first = p;

        while (p < end && (unsigned char) *p < 0x80 && isNameChar (*p))
            ++p;

        return juce::String::fromUTF8 (first, (int) (p - first));   // ASCII; reads no byte past p
    };

    if (p == nullptr)
        return {};

    skipWhiteSpace();

    if (startsWith ("<?xml"))
    {
        while (p < end && ! startsWith ("?>"))
            ++p;

        if (p == end)
            return {};

        p += 2;
        skipWhiteSpace();
    }

    if (! startsWith ("<"))
        return {};

    ++p;

    if (! readName().equalsIgnoreCase ("ZaboRollChanges"))
        return {};

    for (;;)
    {
        const auto* beforeSpace = p;
        skipWhiteSpace();

        if (startsWith (">") || startsWith ("/>"))
            return 1;   // no version

        if (p == beforeSpace)
            return {};  // an attribute must follow white space

        const auto name = readName();
        skipWhiteSpace();

        if (name.isEmpty() || ! startsWith ("="))
            return {};

        ++p;
        skipWhiteSpace();

        if (! startsWith ("\"") && ! startsWith ("'"))
            return {};

        const auto quote = *p++;
        const auto* value = p;

        while (p < end && *p != quote)
        {
            if (*p == '&' || *p == '<' || (unsigned char) *p >= 0x80)
                return {};

            ++p;
        }

        if (p == end)
            return {};

        if (name == "version")
            return readLeadingInt64 (juce::String::fromUTF8 (value, (int) (p - value)));

        ++p;
    }
}

RollStore::ChangesFile RollStore::readChangesFile (const juce::File& file)
{
    ChangesFile result;
    int64_t size = 0;
    const int fd = openRegularFile (file.getFullPathName().toRawUTF8(), size);

    if (fd < 0)
        return result;

    struct stat info {};
    const auto key = ::fstat (fd, &info) == 0 ? NewerChangesFiles::keyOf (file, info) : std::string();

    if (! key.empty() && NewerChangesFiles::contains (key))
    {
        ::close (fd);
        result.status = ChangesFileStatus::newer;
        return result;
    }

    // Its start tells a newer version's file, however large, without reading the rest.
    std::vector<uint8_t> data (changesHeadBytes);
    data.resize (readUpTo (fd, data.data(), data.size()));
    const auto version = changesVersionAtStart (data.data(), data.size());
    bool newer = version.has_value() && *version > 1;

    if (! newer && readRestOfFile (fd, size, (size_t) maxChangesFileBytes, data)
          && parseChanges (data.data(), data.size(), result.changes, newer))
        result.status = ChangesFileStatus::read;

    ::close (fd);
    result.bytesRead = data.size();

    if (newer)
    {
        result.status = ChangesFileStatus::newer;

        if (! key.empty())
            NewerChangesFiles::add (key);
    }

    return result;
}

RollStore::GatheredChanges RollStore::gatherChanges (const std::vector<Change>& alsoThese)
{
    GatheredChanges gathered;
    size_t bytesRead = 0;

    for (const auto& f : findChangesBeside())
    {
        if (bytesRead >= maxChangesBytesPerWrite)
        {
            gathered.more = true;
            break;
        }

        auto read = readChangesFile (f);
        bytesRead += read.bytesRead;

        if (read.status == ChangesFileStatus::read)
        {
            gathered.changes.insert (gathered.changes.end(), read.changes.begin(), read.changes.end());
            gathered.taken.add (f);
        }
        else if (read.status == ChangesFileStatus::unreadable)
        {
            gathered.damaged.add (f);   // a newer version's file is left for it
        }
    }

    gathered.changes.insert (gathered.changes.end(), alsoThese.begin(), alsoThese.end());
    std::stable_sort (gathered.changes.begin(), gathered.changes.end(),
                      [] (const Change& a, const Change& b) { return a.at < b.at; });
    return gathered;
}

bool RollStore::showChangesBeside()
{
    const auto gathered = gatherChanges ({});

    for (const auto& c : gathered.changes)
        if (apply (saved, c, c.at))
            memoryChanged = true;

    return ! gathered.taken.isEmpty() || ! gathered.damaged.isEmpty() || gathered.more;
}

//==============================================================================
void RollStore::load()
{
    saved.clear();
    readOnly = false;
    memoryChanged = false;
    changesBesideWaiting = false;
    startupNotice.clear();

    const auto file = getRollsFile();
    auto contents = readFile (file);

    if (contents.status == FileStatus::newer)
    {
        readOnly = true;
        startupNotice = "The saved rolls file " + file.getFullPathName() + " was written by a newer version of ZABO, "
                        "so its rolls are not shown here. The file is kept as it is; rolls you save now last only "
                        "while ZABO runs.";
        return;
    }

    if (contents.status == FileStatus::ok)
        saved = std::move (contents.rolls);

    if (contents.status == FileStatus::unreadable)
    {
        startupNotice = "The saved rolls file " + file.getFullPathName() + " could not be read ("
                      + contents.problem + "), so the list is empty. The file is kept: ";

        if (contents.opened)
            startupNotice << "before ZABO writes a new one, it sets it aside as "
                          << setAsideFileFor (file).getFileName() << " beside it.";
        else
            startupNotice << "ZABO leaves it as it is, and keeps the rolls you save beside it until it can be read "
                             "or is moved away.";
    }

    // Changes that closed stores left beside the list show at once; they and any leftover
    // temporary file are taken care of now if the lock is free, else from the retries.
    changesBesideWaiting = showChangesBeside();

    if (changesBesideWaiting)
    {
        flush (false);
    }
    else if (! findLeftovers (file, resolveLinks (file)).isEmpty())
    {
        const UserFileLock lock (file.getSiblingFile (lockFileName), 0);

        if (lock.isLocked())
            removeLeftovers (file, resolveLinks (file));
    }
}

juce::File RollStore::resolveLinks (const juce::File& file)
{
    auto target = file;

    for (int i = 0; i < 16 && target.isSymbolicLink(); ++i)
        target = target.getLinkedTarget();

    return target;
}

bool RollStore::writeFileChecked (const juce::File& target, const juce::File& tempFile,
                                  const void* data, size_t numBytes, juce::String& error)
{
    const auto tempPath = tempFile.getFullPathName();
    const int fd = openForWriting (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);

    if (fd < 0)
    {
        error = fileErrorText (errno);
        return false;
    }

    struct stat info {};
    bool ok = closeAfterWriting (fd, writeAll (fd, data, numBytes, error), error);

    if (ok && (::stat (tempPath.toRawUTF8(), &info) != 0 || (size_t) info.st_size != numBytes))
    {
        error = "the written file came out short";
        ok = false;
    }

    if (ok)
    {
        const auto targetPath = target.getFullPathName();

        // An empty folder in place of the file gives way to it; one that holds anything stays.
        if (target.isDirectory() && ! target.isSymbolicLink())
            ::rmdir (targetPath.toRawUTF8());

        if (::rename (tempPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
        {
            error = fileErrorText (errno);
            ok = false;
        }
    }

    if (! ok)
        ::unlink (tempPath.toRawUTF8());

    return ok;
}

bool RollStore::copyFileChecked (const juce::File& source, const juce::File& destination, juce::String& error)
{
    int64_t size = 0;
    const int in = openRegularFile (source.getFullPathName().toRawUTF8(), size);

    if (in < 0)
    {
        error = fileErrorText (errno);
        return false;
    }

    const auto destinationPath = destination.getFullPathName();
    const int out = openForWriting (destinationPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (out < 0)
    {
        error = fileErrorText (errno);
        ::close (in);
        return false;
    }

    bool ok = true;
    char buffer[65536];

    for (;;)
    {
        const auto n = ::read (in, buffer, sizeof (buffer));

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
        {
            error = fileErrorText (errno);
            ok = false;
            break;
        }

        if (n == 0 || ! (ok = writeAll (out, buffer, (size_t) n, error)))
            break;
    }

    ::close (in);

    ok = closeAfterWriting (out, ok, error);

    if (! ok)
        ::unlink (destinationPath.toRawUTF8());

    return ok;
}

void RollStore::tell (const juce::String& message)
{
    messages.addIfNotAlreadyThere (message);
}

juce::StringArray RollStore::takeMessages()
{
    auto taken = messages;
    messages.clear();
    return taken;
}

juce::String RollStore::takeStartupNotice()
{
    auto notice = startupNotice;
    startupNotice.clear();
    return notice;
}

bool RollStore::apply (std::vector<Roll>& list, const Change& c, juce::int64 now)
{
    if (c.add)
    {
        if (std::find (list.begin(), list.end(), c.roll) != list.end())
            return false;

        auto copy = c.roll;
        copy.saved = now;
        list.insert (list.begin(), copy);

        if ((int) list.size() > maxSaved)
            list.resize ((size_t) maxSaved);

        return true;
    }

    const auto before = list.size();
    eraseEqual (list, c.roll);
    return list.size() != before;
}

RollStore::Outcome RollStore::flush (bool rewrite)
{
    if (readOnly)
        return leaveForNewerVersion();

    const auto file = getRollsFile();
    const auto folderError = makeFolder (file.getParentDirectory());

    // The lock: only tried, never waited for, so that the message thread never stalls while
    // another program writes (or hangs with the lock held). Without locks (a network folder
    // mounted without them) the file is still written, through a temporary file of this
    // process's own.
    const UserFileLock lock (file.getSiblingFile (lockFileName), 0);

    if (const auto refused = lockRefused (lock, folderError))
        return *refused;

    if (lock.isLocked())
        removeLeftovers (file, resolveLinks (file));

    auto onDisk = readFile (file);

    if (onDisk.status == FileStatus::newer)
        return leaveForNewerVersion();  // a newer version wrote it since this one read it

    // The changes gathered: those that closed stores left beside the list go in with this
    // store's own, all in the order they were made.
    const auto gathered = gatherChanges (pending);
    std::vector<Roll> list;
    const bool changed = applyChanges (onDisk, gathered.changes, rewrite, list);

    // The write.
    juce::File setAside;

    if (changed)
        if (const auto notWritten = writeList (list, onDisk.status, lock.isLocked(), setAside))
            return *notWritten;

    // The clean-up: the file now holds what the files of changes held.
    cleanUp (gathered, setAside);

    changesBesideWaiting = gathered.more;
    saved = std::move (list);
    pending.clear();
    memoryChanged = false;
    failureTold = false;
    return Outcome::written;
}

std::optional<RollStore::Outcome> RollStore::lockRefused (const UserFileLock& lock, const juce::String& folderError)
{
    const auto lockFile = getRollsFile().getSiblingFile (lockFileName);
    const auto folder = lockFile.getParentDirectory();
    const auto nowCounter = juce::Time::getMillisecondCounter();

    if (lock.getState() == UserFileLock::State::busy)
    {
        // Another program is writing: the change waits and is tried again shortly.
        if (busySince == 0)
            busySince = nowCounter;

        if (! busyTold && nowCounter - busySince >= busyTellMs)
        {
            busyTold = true;
            tell ("Saved rolls could not be written yet: another program has kept "
                  + lockFile.getFullPathName()
                  + " locked for a while. ZABO keeps your changes and keeps trying.");
        }

        retryAt = nowCounter + busyRetryMs;
        return Outcome::waiting;
    }

    busySince = 0;
    busyTold = false;

    if (! folder.isDirectory())
        return isDiskFullText (folderError) ? failed (folderError)
                                            : failed ("its folder " + folder.getFullPathName() + " could not be made");

    if (lock.getState() == UserFileLock::State::failed)
    {
        // No room for the lock file is the disk's fault, not the lock file's.
        if (isDiskFullError (lock.getError()))
            return failed (fileErrorText (lock.getError()));

        if (lock.getError() != 0)
            return failed ("the lock file " + lockFile.getFullPathName() + " cannot be made ("
                           + fileErrorText (lock.getError()) + ")");

        return failed ("the lock file " + lockFile.getFullPathName()
                       + " cannot be used (it must be a file of your own)");
    }

    return {};
}

bool RollStore::applyChanges (FileContents& onDisk, const std::vector<Change>& changes, bool rewrite,
                              std::vector<Roll>& list) const
{
    // The changes apply to what is on disk; when there is nothing readable there, to this
    // instance's own list (which holds them already), so no roll this instance knows of is lost.
    const bool fromDisk = onDisk.status == FileStatus::ok;
    list = fromDisk ? std::move (onDisk.rolls) : saved;

    // The additions are made again below, stamped with the time of this write.
    if (! fromDisk)
        for (const auto& c : changes)
            if (c.add)
                eraseEqual (list, c.roll);

    bool changed = rewrite || (! fromDisk && memoryChanged);
    const auto now = juce::Time::currentTimeMillis();   // taken under the lock: saved times stay in order

    for (const auto& c : changes)
        changed = apply (list, c, now) || changed;

    if ((int) list.size() > maxSaved)
    {
        list.resize ((size_t) maxSaved);
        changed = true;
    }

    return changed;
}

std::optional<RollStore::Outcome> RollStore::writeList (const std::vector<Roll>& list, FileStatus onDisk, bool locked,
                                                        juce::File& setAside)
{
    const auto file = getRollsFile();
    const auto target = resolveLinks (file);
    const auto tempFile = target.getSiblingFile (target.getFileName()
                                                 + (locked ? juce::String (".tmp")
                                                           : ".tmp-" + juce::String ((int) ::getpid())));

    if (onDisk == FileStatus::unreadable)
    {
        // Keep what cannot be read before replacing it; if it cannot be kept, do not replace it.
        setAside = setAsideFileFor (file);
        juce::String error;

        if (! copyFileChecked (file, setAside, error))
            return isDiskFullText (error) ? failed (error)
                                          : failed ("the unreadable file could not be set aside (" + error + ")");
    }

    juce::MemoryOutputStream out;
    createDocument (list)->writeTo (out);
    juce::String error;

    if (! writeFileChecked (target, tempFile, out.getData(), out.getDataSize(), error))
    {
        if (setAside != juce::File())
            setAside.deleteFile();

        return failed (error);
    }

    startupNotice.clear();  // what it said of the file is over
    return {};
}

void RollStore::cleanUp (const GatheredChanges& gathered, const juce::File& rollsSetAside)
{
    for (const auto& f : gathered.taken)
        f.deleteFile();

    juce::Array<juce::File> changesSetAside;

    for (const auto& f : gathered.damaged)
    {
        const auto kept = setAsideFileFor (f);

        if (f.moveFileTo (kept))
            changesSetAside.add (kept);
    }

    if (rollsSetAside != juce::File() || ! changesSetAside.isEmpty())
        tell (setAsideMessage (getRollsFile(), rollsSetAside, changesSetAside));
}

RollStore::Outcome RollStore::failed (const juce::String& why)
{
    if (! failureTold)
    {
        failureTold = true;
        tell ("Saved rolls could not be written to " + getRollsFile().getFullPathName() + ": "
              + (isDiskFullText (why) ? juce::String (diskFullText) : why)
              + ". ZABO keeps your changes while it runs and tries again later.");
    }

    retryAt = juce::Time::getMillisecondCounter() + failedRetryMs;
    return Outcome::failed;
}

RollStore::Outcome RollStore::leaveForNewerVersion()
{
    readOnly = true;
    pending.clear();
    changesBesideWaiting = false;   // left for the newer version
    return Outcome::sessionOnly;
}

bool RollStore::change (bool add, const Roll& roll)
{
    auto before = saved;
    const Change c { add, roll, juce::Time::currentTimeMillis() };

    // The list shows the change at once, whatever becomes of the write.
    if (apply (saved, c, c.at))
        memoryChanged = true;

    if (! readOnly)
        pending.push_back (c);

    return flushAndNotify (std::move (before), false) == Outcome::written;
}

RollStore::Outcome RollStore::flushAndNotify (std::vector<Roll> before, bool rewrite)
{
    const auto outcome = flush (rewrite);

    if (saved != before && onChange)
        onChange();

    return outcome;
}

bool RollStore::retryPendingChanges()
{
    if (! hasPendingChanges())
        return true;

    if ((juce::int32) (juce::Time::getMillisecondCounter() - retryAt) < 0)
        return false;

    flushAndNotify (saved, false);
    return ! hasPendingChanges();
}

bool RollStore::save()
{
    if (readOnly)
        return false;

    return flushAndNotify (saved, true) == Outcome::written;
}

bool RollStore::addSaved (const Roll& roll)
{
    return change (true, roll);
}

bool RollStore::removeSavedAt (int index)
{
    if (index < 0 || index >= (int) saved.size())
        return true;

    return change (false, saved[(size_t) index]);
}

bool RollStore::removeSaved (const Roll& roll)
{
    return change (false, roll);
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
