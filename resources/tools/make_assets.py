#!/usr/bin/env python3
"""Makes ZABO's embedded images and samples.

Writes, relative to the resources folder:
  images/grain_overlay.png    960 x 640 grey grain, drawn faintly over the editor background
  images/knob_face_satin.png  512 x 512 round satin metal knob face with transparent corners
  samples/<name> Bass.wav     the six preview bass sounds, tuned to C2 (MIDI 36, 65.406 Hz)
  samples/KRV*909.wav         the kick, clap and closed hat of the preview drum groove

Python 3 standard library only, every random draw from a fixed seed, so running it again
gives the same files. The build does not run it: the outputs are committed next to it.

    python3 resources/tools/make_assets.py            # writes into resources/
    python3 resources/tools/make_assets.py --out DIR  # writes into DIR instead

The bass sounds are additive: each layer is one period of a waveform, summed from sine
harmonics that all lie below 18 kHz, read back at C2 with linear interpolation from a
finely sampled table. Nothing above the Nyquist frequency is ever generated, so the
sounds stay clean when the preview transposes them up. Each sound starts at once (a 1 ms
fade-in), holds for about 4.5 s, ends with a short fade and peaks at -6 dBFS.
"""

import argparse
import array
import math
import os
import random
import struct
import sys
import wave
import zlib

SAMPLE_RATE = 44100
C2_HZ = 440.0 * 2.0 ** ((36 - 69) / 12.0)  # 65.4064 Hz
TABLE_SIZE = 8192
HARMONIC_CEILING_HZ = 18000.0
BASS_SECONDS = 4.5
BASS_PEAK_DB = -6.0
DRUM_PEAK_DB = -1.0


# ----------------------------------------------------------------------------------------------
# Files

def write_wav(path, samples, peak_db):
    """Normalises to the given peak and writes 16-bit mono PCM."""
    peak = max(abs(s) for s in samples)
    gain = (10.0 ** (peak_db / 20.0)) / peak if peak > 0.0 else 0.0
    pcm = array.array('h', (max(-32768, min(32767, int(math.floor(s * gain * 32767.0 + 0.5))))
                            for s in samples))
    if sys.byteorder == 'big':
        pcm.byteswap()
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(pcm.tobytes())


def png_chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp):
    """Picks the PNG filter per row by the smallest sum of absolute residuals."""
    out = bytearray()
    prev = bytes(len(rows[0]))
    for row in rows:
        n = len(row)
        left = bytes(bpp) + row[:n - bpp]
        upleft = bytes(bpp) + prev[:n - bpp]
        candidates = [
            (0, row),
            (1, bytes((row[i] - left[i]) & 0xff for i in range(n))),
            (2, bytes((row[i] - prev[i]) & 0xff for i in range(n))),
            (3, bytes((row[i] - ((left[i] + prev[i]) >> 1)) & 0xff for i in range(n))),
            (4, bytes((row[i] - paeth(left[i], prev[i], upleft[i])) & 0xff for i in range(n))),
        ]

        def cost(candidate):
            return sum(v if v < 128 else 256 - v for v in candidate[1])

        kind, data = min(candidates, key=cost)
        out.append(kind)
        out += data
        prev = row
    return bytes(out)


def write_png(path, width, height, colour_type, rows):
    """colour_type 0 = 8-bit grey, 6 = 8-bit RGBA; rows are bytes objects."""
    bpp = {0: 1, 6: 4}[colour_type]
    raw = filter_rows(rows, bpp)
    ihdr = struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0)
    data = (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', ihdr)
            + png_chunk(b'IDAT', zlib.compress(raw, 9)) + png_chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(data)


# ----------------------------------------------------------------------------------------------
# Images

def smooth_noise(rng, width, height, cell):
    """Value noise: a coarse random grid, bilinearly interpolated, wrapping at the edges."""
    gw, gh = width // cell + 1, height // cell + 1
    grid = [[rng.gauss(0.0, 1.0) for _ in range(gw)] for _ in range(gh)]
    out = []
    for y in range(height):
        gy, fy = divmod(y, cell)
        ty = fy / cell
        r0, r1 = grid[gy % gh], grid[(gy + 1) % gh]
        row = []
        for x in range(width):
            gx, fx = divmod(x, cell)
            tx = fx / cell
            a = r0[gx % gw] + (r0[(gx + 1) % gw] - r0[gx % gw]) * tx
            b = r1[gx % gw] + (r1[(gx + 1) % gw] - r1[gx % gw]) * tx
            row.append(a + (b - a) * ty)
        out.append(row)
    return out


def make_grain(path):
    # The editor draws this at a few per cent opacity over its gradient, so it only has to
    # break up banding and give the panel a paper-like tooth: fine grain, a little clumping,
    # no visible structure at any scale.
    rng = random.Random(0x5A0B01)
    width, height = 960, 640
    clumps = smooth_noise(rng, width, height, 3)
    rows = []
    for y in range(height):
        crow = clumps[y]
        row = bytearray(width)
        for x in range(width):
            v = 128.0 + 30.0 * rng.gauss(0.0, 1.0) + 16.0 * crow[x]
            row[x] = max(0, min(255, int(v + 0.5)))
        rows.append(bytes(row))
    write_png(path, width, height, 0, rows)


def make_knob_face(path):
    # Circular-brushed satin metal: the brushing runs round the centre, so its grain is a
    # function of the radius; the sheen is the pair of broad opposite highlights that such
    # a finish shows under a light from the upper left. The grain is kept soft and low in
    # contrast because the face is drawn much smaller than it is stored, and fine sharp rings
    # would turn into moire when scaled down. A soft bevel at the rim lifts the face off the
    # darker base disc that the look-and-feel draws behind it.
    rng = random.Random(0x5A0B02)
    size = 512
    centre = (size - 1) * 0.5
    radius = 0.957 * size * 0.5
    steps = int(radius) + 8

    def smoothed(values, passes):
        for _ in range(passes):
            values = [(values[max(i - 1, 0)] + 2.0 * values[i] + values[min(i + 1, len(values) - 1)]) * 0.25
                      for i in range(len(values))]
        return values

    fine = smoothed([rng.gauss(0.0, 1.0) for _ in range(steps)], 2)
    broad = smoothed([rng.gauss(0.0, 1.0) for _ in range(steps)], 12)
    broad_scale = 1.0 / max(1e-9, max(abs(v) for v in broad))
    light = math.radians(-50.0)  # sheen axis, pointing to the upper left
    rows = []
    for y in range(size):
        row = bytearray(size * 4)
        dy = y - centre
        for x in range(size):
            dx = x - centre
            d = math.hypot(dx, dy)
            coverage = radius + 0.5 - d
            if coverage <= 0.0:
                continue
            coverage = min(1.0, coverage)
            rn = d / radius
            theta = math.atan2(dy, dx)
            # Anisotropic sheen: brightest along the light axis and its opposite, growing
            # from the centre outwards as on a turned surface.
            sheen = (0.5 + 0.5 * math.cos(2.0 * (theta - light))) ** 2
            sheen *= min(1.0, 0.25 + 1.1 * rn)
            # Broad fall-off towards the rim and a faint top-to-bottom light gradient.
            base = 168.0 - 16.0 * rn * rn - 12.0 * (dy / radius)
            i = int(d)
            f = d - i
            grain = (fine[i] + (fine[i + 1] - fine[i]) * f) * 3.0
            grain += (broad[i] + (broad[i + 1] - broad[i]) * f) * broad_scale * 5.0
            v = base + 58.0 * sheen + grain
            # Bevel: the outer 4 % of the face catches light on the upper left edge.
            edge = (rn - 0.96) / 0.04
            if edge > 0.0:
                facing = -(dx * 0.64 + dy * 0.77) / max(d, 1e-9)
                v += 40.0 * edge * facing
            v = max(0.0, min(255.0, v))
            # Slightly warm grey, in keeping with the base disc behind the face.
            o = x * 4
            row[o] = max(0, min(255, int(v * 1.02 + 0.5)))
            row[o + 1] = int(v + 0.5)
            row[o + 2] = int(v * 0.95 + 0.5)
            row[o + 3] = int(coverage * 255.0 + 0.5)
        rows.append(bytes(row))
    write_png(path, size, size, 6, rows)


# ----------------------------------------------------------------------------------------------
# Bass sounds

def harmonic_table(amplitudes):
    """One period, TABLE_SIZE + 1 points (the last repeats the first), from sine harmonics.

    amplitudes[k] is the amplitude of harmonic k + 1. Evaluated as the imaginary part of a
    polynomial in e^(i 2 pi j / N) by Horner's rule. The table is scaled to a peak of 1, so
    layer gains mean the same thing whatever the harmonic mix.
    """
    table = []
    top = len(amplitudes)
    for j in range(TABLE_SIZE):
        z = complex(math.cos(2.0 * math.pi * j / TABLE_SIZE), math.sin(2.0 * math.pi * j / TABLE_SIZE))
        acc = 0j
        for k in range(top - 1, -1, -1):
            acc = (acc + amplitudes[k]) * z
        table.append(acc.imag)
    peak = max(abs(v) for v in table)
    table = [v / peak for v in table]
    table.append(table[0])
    return table


def band_limited(amplitude_of, frequency_ratio=1.0, ceiling=HARMONIC_CEILING_HZ):
    """Amplitudes of every harmonic k (1-based) below the ceiling, from a function of k."""
    count = int(ceiling / (C2_HZ * frequency_ratio))
    return [amplitude_of(k) for k in range(1, count + 1)]


def lowpass_gain(freq, cutoff, q=0.707):
    """Magnitude of a two-pole low-pass at freq: shapes harmonic series like an analogue filter."""
    x = freq / cutoff
    return 1.0 / math.sqrt((1.0 - x * x) ** 2 + (x / q) ** 2)


def saw_amplitudes(cutoff=None, q=0.707, ratio=1.0):
    def amp(k):
        a = 1.0 / k
        if cutoff is not None:
            a *= lowpass_gain(k * C2_HZ * ratio, cutoff, q)
        return a
    return band_limited(amp, ratio)


def render(layers, count):
    """Sums table oscillators; each layer is (table, frequency in Hz, envelope list or None, gain)."""
    out = [0.0] * count
    for table, freq, env, gain in layers:
        inc = freq / SAMPLE_RATE
        for n in range(count):
            p = math.fmod(n * inc, 1.0) * TABLE_SIZE
            i = int(p)
            v = table[i] + (table[i + 1] - table[i]) * (p - i)
            out[n] += v * gain * (env[n] if env is not None else 1.0)
    return out


def bass_finish(samples):
    """1 ms fade-in so the first sample is not a step, a 150 ms fade to silence at the end."""
    n = len(samples)
    fade_in = int(0.001 * SAMPLE_RATE)
    for i in range(fade_in):
        samples[i] *= i / fade_in
    fade_out = int(0.150 * SAMPLE_RATE)
    for i in range(fade_out):
        t = i / fade_out
        samples[n - fade_out + i] *= 0.5 + 0.5 * math.cos(math.pi * t)
    return samples


def exp_env(count, tau, start=1.0, end=0.0):
    """start decaying exponentially towards end with time constant tau (seconds)."""
    return [end + (start - end) * math.exp(-(n / SAMPLE_RATE) / tau) for n in range(count)]


def bass_5th(count):
    # Root and a just fifth above it (3:2), so the two never beat; the root stays the
    # loudest partial and a quiet octave glues them into one power-chord tone.
    root = harmonic_table(band_limited(lambda k: [1.0, 0.30, 0.12, 0.05, 0.02][k - 1] if k <= 5 else 0.0))
    fifth = harmonic_table(band_limited(lambda k: [1.0, 0.25, 0.08][k - 1] if k <= 3 else 0.0))
    bright = harmonic_table(saw_amplitudes(cutoff=900.0))
    pluck = exp_env(count, 0.25, 1.0, 0.35)
    return render([(root, C2_HZ, None, 1.0),
                   (fifth, C2_HZ * 1.5, None, 0.55),
                   (bright, C2_HZ, pluck, 0.25)], count)


def bass_deep(count):
    # A round sub: nearly a pure sine, a whisper of second and third harmonic so it
    # still reads on small speakers.
    sub = harmonic_table(band_limited(lambda k: {1: 1.0, 2: 0.10, 3: 0.035}.get(k, 0.0)))
    return render([(sub, C2_HZ, None, 1.0)], count)


def bass_harmonic(count):
    # A full harmonic series with two formant-like lifts (around the 5th and 11th
    # harmonics); it opens bright and settles to a slightly darker sustain.
    def amp(k, tilt, lift):
        shape = 1.0 + lift * (0.9 * math.exp(-((k - 5) / 1.6) ** 2) + 0.6 * math.exp(-((k - 11) / 2.5) ** 2))
        a = shape / k ** tilt
        return a * lowpass_gain(k * C2_HZ, 7000.0)
    bright = harmonic_table(band_limited(lambda k: amp(k, 0.75, 1.0)))
    settled = harmonic_table(band_limited(lambda k: amp(k, 0.95, 0.8)))
    fade = exp_env(count, 0.35)
    return render([(bright, C2_HZ, fade, 1.0),
                   (settled, C2_HZ, [1.0 - e for e in fade], 1.0)], count)


def bass_knock(count):
    # A hard, short knock (a quick downward pitch blip and a burst of upper harmonics that
    # dies within a few tens of milliseconds) on top of a steady, rounded body.
    body = harmonic_table(band_limited(lambda k: {1: 1.0, 2: 0.32, 3: 0.12, 4: 0.05}.get(k, 0.0)))
    burst = harmonic_table(saw_amplitudes(cutoff=3500.0, q=1.2))
    out = render([(body, C2_HZ, None, 1.0),
                  (burst, C2_HZ, exp_env(count, 0.018), 0.45)], count)
    # Knock: a sine falling from 4x to 1x the root within about 25 ms; phase-continuous,
    # so it stays a single clean partial however fast it sweeps.
    knock_len = int(0.12 * SAMPLE_RATE)
    phase = 0.0
    for n in range(knock_len):
        t = n / SAMPLE_RATE
        freq = C2_HZ * (1.0 + 3.0 * math.exp(-t / 0.008))
        phase += freq / SAMPLE_RATE
        out[n] += 0.35 * math.exp(-t / 0.022) * math.sin(2.0 * math.pi * phase)
    return out


def bass_lately(count):
    # A warm, filtered saw: the low-pass opens on the attack and closes to a mellow
    # sustain; a second saw a few cents away adds slow movement without smearing the pitch.
    opened = harmonic_table(saw_amplitudes(cutoff=1400.0, q=0.9))
    closed = harmonic_table(saw_amplitudes(cutoff=420.0, q=0.8))
    detune = 2.0 ** (4.0 / 1200.0)
    closed_up = harmonic_table(saw_amplitudes(cutoff=420.0, q=0.8, ratio=detune))
    fade = exp_env(count, 0.22)
    return render([(opened, C2_HZ, fade, 1.0),
                   (closed, C2_HZ, [1.0 - e for e in fade], 1.0),
                   (closed_up, C2_HZ * detune, None, 0.25)], count)


def bass_ukg(count):
    # UK garage organ bass: drawbar-style harmonics (16', 8', 5 1/3', 4', 2') for the
    # hollow organ body, over it a reese pair of saws detuned either side of the root for
    # the slow phasing that the style is known for, kept under a low-pass.
    organ = harmonic_table(band_limited(lambda k: {1: 1.0, 2: 0.55, 3: 0.30, 4: 0.22, 6: 0.08, 8: 0.10}.get(k, 0.0)))
    spread = 2.0 ** (6.0 / 1200.0)
    saw_low = harmonic_table(saw_amplitudes(cutoff=1100.0, q=1.0, ratio=1.0 / spread))
    saw_high = harmonic_table(saw_amplitudes(cutoff=1100.0, q=1.0, ratio=spread))
    return render([(organ, C2_HZ, None, 1.0),
                   (saw_low, C2_HZ / spread, None, 0.25),
                   (saw_high, C2_HZ * spread, None, 0.25)], count)


BASS_SOUNDS = [
    ("5th Bass.wav", bass_5th),
    ("Deep Bass.wav", bass_deep),
    ("Harmonic Bass.wav", bass_harmonic),
    ("Knock Bass.wav", bass_knock),
    ("Lately Bass.wav", bass_lately),
    ("UKG Bass.wav", bass_ukg),
]


# ----------------------------------------------------------------------------------------------
# Drums

class Biquad:
    """RBJ cookbook biquad, direct form I."""

    def __init__(self, kind, freq, q):
        w = 2.0 * math.pi * freq / SAMPLE_RATE
        cw, alpha = math.cos(w), math.sin(w) / (2.0 * q)
        if kind == 'lowpass':
            b = [(1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0]
        elif kind == 'highpass':
            b = [(1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0]
        else:  # band-pass, 0 dB peak gain
            b = [alpha, 0.0, -alpha]
        a0 = 1.0 + alpha
        self.b = [x / a0 for x in b]
        self.a = [-2.0 * cw / a0, (1.0 - alpha) / a0]

    def run(self, xs):
        b0, b1, b2 = self.b
        a1, a2 = self.a
        x1 = x2 = y1 = y2 = 0.0
        out = []
        for x in xs:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, y
            out.append(y)
        return out


def tail_fade(samples, seconds):
    n = len(samples)
    length = int(seconds * SAMPLE_RATE)
    for i in range(length):
        samples[n - length + i] *= 0.5 + 0.5 * math.cos(math.pi * i / length)
    return samples


def make_kick():
    # 909-style kick: a sine swept from about 190 Hz down to 48 Hz, a long-ish body decay,
    # a short filtered noise click on the front, and gentle saturation for weight.
    rng = random.Random(0x5A0B11)
    count = int(0.40 * SAMPLE_RATE)
    out = []
    phase = 0.0
    for n in range(count):
        t = n / SAMPLE_RATE
        freq = 48.0 + 142.0 * math.exp(-t / 0.028)
        phase += freq / SAMPLE_RATE
        amp = math.exp(-t / 0.16)
        out.append(amp * math.sin(2.0 * math.pi * phase))
    click = Biquad('lowpass', 6000.0, 0.7).run([rng.uniform(-1.0, 1.0) for _ in range(int(0.006 * SAMPLE_RATE))])
    for n, c in enumerate(click):
        out[n] += 0.35 * c * math.exp(-(n / SAMPLE_RATE) / 0.0012)
    drive = 1.6
    out = [math.tanh(drive * s) / math.tanh(drive) for s in out]
    return tail_fade(out, 0.03)


def make_clap():
    # 909-style clap: several close bursts of band-passed noise (the 'hands'), then a
    # diffuse tail of the same noise.
    rng = random.Random(0x5A0B12)
    count = int(0.32 * SAMPLE_RATE)
    noise = [rng.uniform(-1.0, 1.0) for _ in range(count)]
    noise = Biquad('bandpass', 1150.0, 1.1).run(noise)
    noise = Biquad('highpass', 500.0, 0.7).run(noise)
    bursts = [0.0, 0.0095, 0.0185, 0.029]
    out = []
    for n in range(count):
        t = n / SAMPLE_RATE
        env = 0.0
        for i, start in enumerate(bursts):
            if t >= start:
                env = max(env, (1.0 - 0.08 * i) * math.exp(-(t - start) / 0.0032))
        if t >= bursts[-1]:
            env = max(env, 0.55 * math.exp(-(t - bursts[-1]) / 0.085))
        out.append(noise[n] * env)
    return tail_fade(out, 0.04)


def make_hat():
    # Closed hat: white noise and six band-limited square waves at inharmonic
    # frequencies (the classic metallic cluster), high-passed and cut short.
    rng = random.Random(0x5A0B13)
    count = int(0.08 * SAMPLE_RATE)
    metal_freqs = [205.3, 304.4, 369.6, 522.7, 540.0, 800.0]
    metal = [0.0] * count
    for f in metal_freqs:
        phase0 = rng.random()
        for k in range(1, int((SAMPLE_RATE * 0.5 - 500.0) / f) + 1, 2):  # odd harmonics only
            w = 2.0 * math.pi * k * f / SAMPLE_RATE
            a = 1.0 / k
            ph = 2.0 * math.pi * k * phase0
            for n in range(count):
                metal[n] += a * math.sin(w * n + ph)
    noise = [rng.uniform(-1.0, 1.0) for _ in range(count)]
    mix = [0.55 * m / len(metal_freqs) + 0.8 * s for m, s in zip(metal, noise)]
    mix = Biquad('highpass', 7000.0, 0.8).run(mix)
    mix = Biquad('highpass', 7000.0, 0.6).run(mix)
    attack = int(0.0003 * SAMPLE_RATE)
    out = []
    for n in range(count):
        t = n / SAMPLE_RATE
        env = math.exp(-t / 0.016)
        if n < attack:
            env *= n / attack
        out.append(mix[n] * env)
    return tail_fade(out, 0.01)


DRUMS = [
    ("KRVKICK909.wav", make_kick),
    ("KRVCLAP909.wav", make_clap),
    ("KRVHATK909.wav", make_hat),
]


# ----------------------------------------------------------------------------------------------

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--out', default=os.path.dirname(here), help='resources folder to write into')
    parser.add_argument('--only', default=None, help='make only the files whose names contain this text')
    args = parser.parse_args()

    images = os.path.join(args.out, 'images')
    samples = os.path.join(args.out, 'samples')
    os.makedirs(images, exist_ok=True)
    os.makedirs(samples, exist_ok=True)

    def wanted(name):
        return args.only is None or args.only.lower() in name.lower()

    jobs = [(os.path.join(images, 'grain_overlay.png'), make_grain),
            (os.path.join(images, 'knob_face_satin.png'), make_knob_face)]
    count = int(BASS_SECONDS * SAMPLE_RATE)
    for name, make in BASS_SOUNDS:
        jobs.append((os.path.join(samples, name),
                     lambda path, make=make: write_wav(path, bass_finish(make(count)), BASS_PEAK_DB)))
    for name, make in DRUMS:
        jobs.append((os.path.join(samples, name),
                     lambda path, make=make: write_wav(path, make(), DRUM_PEAK_DB)))

    for path, job in jobs:
        if wanted(os.path.basename(path)):
            job(path)
            print('wrote %s (%d bytes)' % (os.path.relpath(path, args.out), os.path.getsize(path)))


if __name__ == '__main__':
    main()
