// A JACK client that records what another client plays, for the end-to-end test of the
// standalone program.
//
//   zabo_jack_recorder <wav file> <marker file> <status file> <source port> [<source port> ...]
//
// It registers one input port per source ("in_1", "in_2", ...), waits up to 20 s for every source
// port to appear, connects them, and records from then on into memory that is allocated before
// the client is activated. It prints "recording" on stdout once the connections stand.
//
// SIGUSR1 notes the number of frames recorded so far as a marker (the test script sends one at
// every step it takes, so the checker knows which part of the recording belongs to which step).
// SIGINT or SIGTERM ends the recording: the frames go to the WAV file (32-bit float), the markers
// and the number of xruns the server reported to the marker file, one number a line.
//
// While it records, the status file tells what has been heard so far, so that the test script
// waits for the sound it expects rather than for a fixed time (a busy machine may take a second or
// more to deliver a key to the program). It is replaced whole (written beside it, then renamed)
// every few milliseconds, one line:
//   frames <F> markers <M> sound <S> end <E>
// F frames recorded, M markers noted, S the first frame at or after the latest marker that is not
// silent (-1 while there is none), and E the frame after the last frame that was not silent (0
// when none was). A frame is silent when every channel is exactly zero.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr int maxSeconds = 120;
    constexpr int maxMarkers = 32;

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputs;
    std::vector<std::vector<float>> frames;    // one buffer per channel, sized before activation
    std::atomic<int64_t> framesRecorded { 0 };
    std::atomic<bool> recording { false };
    std::atomic<int> xruns { 0 };

    std::atomic<int64_t> markers[maxMarkers];
    std::atomic<int> markerCount { 0 };
    volatile std::sig_atomic_t stopRequested = 0;

    int process (jack_nframes_t n, void*)
    {
        if (! recording.load (std::memory_order_acquire))
            return 0;

        const auto start = framesRecorded.load (std::memory_order_relaxed);
        const auto capacity = (int64_t) frames[0].size();
        const auto count = (int64_t) std::min<int64_t> (n, capacity - start);

        if (count <= 0)
            return 0;

        for (size_t c = 0; c < inputs.size(); ++c)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (inputs[c], n));
            std::memcpy (frames[c].data() + start, in, (size_t) count * sizeof (float));
        }

        framesRecorded.store (start + count, std::memory_order_release);
        return 0;
    }

    int onXrun (void*)
    {
        xruns.fetch_add (1, std::memory_order_relaxed);
        return 0;
    }

    void onMarker (int)
    {
        const auto index = markerCount.load (std::memory_order_relaxed);

        if (index < maxMarkers)
        {
            markers[index].store (framesRecorded.load (std::memory_order_acquire), std::memory_order_relaxed);
            markerCount.store (index + 1, std::memory_order_release);
        }
    }

    void onStop (int)
    {
        stopRequested = 1;
    }

    bool silentAt (int64_t frame)
    {
        for (auto& channel : frames)
            if (channel[(size_t) frame] != 0.0f)
                return false;

        return true;
    }

    /** What the status file tells, kept up to date from the frames recorded so far. */
    struct Listener
    {
        int64_t scanned = 0, soundEnd = 0;
        int markersSeen = 0;
        int64_t probe = 0, soundSinceMarker = -1;

        void update (const std::string& statusPath)
        {
            // The latest marker's frame is where the search for a first sound starts again.
            const auto marks = std::min (markerCount.load (std::memory_order_acquire), maxMarkers);
            const auto recorded = framesRecorded.load (std::memory_order_acquire);

            if (marks != markersSeen)
            {
                markersSeen = marks;
                probe = markers[marks - 1].load (std::memory_order_relaxed);
                soundSinceMarker = -1;
            }

            for (; scanned < recorded; ++scanned)
                if (! silentAt (scanned))
                    soundEnd = scanned + 1;

            for (; soundSinceMarker < 0 && markersSeen > 0 && probe < recorded; ++probe)
                if (! silentAt (probe))
                    soundSinceMarker = probe;

            const auto temporary = statusPath + ".new";

            if (auto* f = std::fopen (temporary.c_str(), "w"))
            {
                std::fprintf (f, "frames %lld markers %d sound %lld end %lld\n", (long long) recorded, markersSeen,
                              (long long) soundSinceMarker, (long long) soundEnd);

                if (std::fclose (f) == 0)
                    std::rename (temporary.c_str(), statusPath.c_str());
            }
        }
    };

    void put32 (std::FILE* f, uint32_t v) { unsigned char b[4] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) }; std::fwrite (b, 1, 4, f); }
    void put16 (std::FILE* f, uint16_t v) { unsigned char b[2] = { (unsigned char) v, (unsigned char) (v >> 8) }; std::fwrite (b, 1, 2, f); }

    // A WAVE_FORMAT_IEEE_FLOAT file: the exact samples the server delivered, no dither, no rounding.
    bool writeWav (const std::string& path, uint32_t sampleRate, int64_t count)
    {
        auto* f = std::fopen (path.c_str(), "wb");

        if (f == nullptr)
            return false;

        const auto channels = (uint16_t) frames.size();
        const auto dataBytes = (uint32_t) (count * channels * 4);
        std::fwrite ("RIFF", 1, 4, f);
        put32 (f, 36 + dataBytes);
        std::fwrite ("WAVEfmt ", 1, 8, f);
        put32 (f, 16);
        put16 (f, 3);
        put16 (f, channels);
        put32 (f, sampleRate);
        put32 (f, sampleRate * channels * 4);
        put16 (f, (uint16_t) (channels * 4));
        put16 (f, 32);
        std::fwrite ("data", 1, 4, f);
        put32 (f, dataBytes);

        for (int64_t i = 0; i < count; ++i)
            for (auto& channel : frames)
                std::fwrite (&channel[(size_t) i], 4, 1, f);

        const auto ok = std::ferror (f) == 0;
        return std::fclose (f) == 0 && ok;
    }
}

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: %s <wav file> <marker file> <status file> <source port>...\n", argv[0]);
        return 2;
    }

    const std::string wavPath = argv[1], markerPath = argv[2], statusPath = argv[3];
    std::vector<std::string> sources (argv + 4, argv + argc);

    std::signal (SIGUSR1, onMarker);
    std::signal (SIGINT, onStop);
    std::signal (SIGTERM, onStop);

    jack_status_t status {};
    client = jack_client_open ("zabo_recorder", JackNoStartServer, &status);

    if (client == nullptr)
    {
        std::fprintf (stderr, "No JACK server to record from (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    const auto sampleRate = jack_get_sample_rate (client);
    frames.assign (sources.size(), std::vector<float> ((size_t) sampleRate * maxSeconds, 0.0f));

    for (size_t c = 0; c < sources.size(); ++c)
        inputs.push_back (jack_port_register (client, ("in_" + std::to_string (c + 1)).c_str(),
                                              JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    jack_set_process_callback (client, process, nullptr);
    jack_set_xrun_callback (client, onXrun, nullptr);

    if (jack_activate (client) != 0)
    {
        std::fprintf (stderr, "Cannot activate the recorder\n");
        return 1;
    }

    for (size_t c = 0; c < sources.size(); ++c)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (jack_port_by_name (client, sources[c].c_str()) == nullptr)
        {
            if (std::chrono::steady_clock::now() > deadline || stopRequested)
            {
                std::fprintf (stderr, "The port %s did not appear\n", sources[c].c_str());
                jack_client_close (client);
                return 1;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        if (jack_connect (client, sources[c].c_str(), jack_port_name (inputs[c])) != 0)
        {
            std::fprintf (stderr, "Cannot connect %s\n", sources[c].c_str());
            jack_client_close (client);
            return 1;
        }
    }

    recording.store (true, std::memory_order_release);
    std::printf ("recording\n");
    std::fflush (stdout);

    Listener listener;

    while (! stopRequested && framesRecorded.load() < (int64_t) frames[0].size())
    {
        listener.update (statusPath);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    recording.store (false, std::memory_order_release);
    jack_deactivate (client);
    jack_client_close (client);

    const auto count = framesRecorded.load();

    if (! writeWav (wavPath, sampleRate, count))
    {
        std::fprintf (stderr, "Cannot write %s\n", wavPath.c_str());
        return 1;
    }

    if (auto* f = std::fopen (markerPath.c_str(), "w"))
    {
        std::fprintf (f, "xruns %d\n", xruns.load());

        for (int i = 0; i < markerCount.load(); ++i)
            std::fprintf (f, "marker %lld\n", (long long) markers[i].load());

        std::fclose (f);
    }

    std::printf ("recorded %lld frames at %u Hz\n", (long long) count, (unsigned) sampleRate);
    return 0;
}
