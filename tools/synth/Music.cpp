/*
 * Composes three looping music tracks in code and offers them as recipes. Each theme creates a
 * Song, renders notes and drum hits into short mono buffers with the voice functions, and places
 * them by bar and beat through Song::add, directly or through melody. Song sums them into dry
 * left, dry right and a mono reverb send, and finish turns those into the stereo Raw that the
 * renderer levels, so it has to come after the last add. Each theme draws its noise from one
 * seeded Rng, so the order of the calls is part of the sound.
 */
#include "tools/synth/Render.h"

namespace iw::synth {
namespace {

struct Note {
    double pitch; // midi
    double beats;
};
using Chord = std::vector<int>;

// A loop of whole bars in 4/4. Notes that ring past the end come back in at the start, and the
// reverb runs over the loop twice, so the end flows into the beginning without a seam.
class Song {
public:
    // The buffers get their full size here and never grow, because mixWrapped takes the loop
    // length from them. 16 bars at 92 bpm are 64 beats, about 41.7 s.
    Song(double bpm, int bars) : beat_(60.0 / bpm), bars_(bars) {
        size_t n = static_cast<size_t>(frames(length()));
        dryL_.assign(n, 0);
        dryR_.assign(n, 0);
        send_.assign(n, 0);
    }
    double beat() const { return beat_; }
    double length() const { return bars_ * 4 * beat_; }
    // Bars and beats count from 0. A beat of 4 or more runs into the next bar: at(0, 4.25) equals
    // at(1, 0.25).
    double at(int bar, double beatInBar) const { return (bar * 4 + beatInBar) * beat_; }

    // Constant-power pan: the angle runs from 0 (left only) to a quarter turn (right only), and
    // the centre gives both sides 0.707, so loudness holds as a sound moves. The send takes the
    // gain before panning, so the reverb doesn't follow the pan.
    void add(const Buf& sound, double seconds, double gain, double pan, double reverb) {
        const double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
        mixWrapped(dryL_, sound, seconds, gain * std::cos(a));
        mixWrapped(dryR_, sound, seconds, gain * std::sin(a));
        if (reverb > 0) mixWrapped(send_, sound, seconds, gain * reverb);
    }

    // `air` lifts what lies above 1.5 kHz, for a mix that has to cut through effects.
    Raw finish(double reverbLevel, double air = 0.0) {
        // Both reverbs read the same mono send and differ only in their last argument, which is
        // what sets the two wet sides apart. The lambdas capture them by reference, so their state
        // lasts through both passes of processLooped.
        Reverb left(0.86, 0.3, 0), right(0.86, 0.3, 23);
        Buf wetL = processLooped(send_, [&](double x) { return left.process(x); });
        Buf wetR = processLooped(send_, [&](double x) { return right.process(x); });
        Raw r;
        r.stereo = true;
        r.loops = true;
        r.left.resize(dryL_.size());
        r.right.resize(dryR_.size());
        for (size_t i = 0; i < dryL_.size(); ++i) {
            r.left[i] = softClip(1.1 * (dryL_[i] + reverbLevel * wetL[i]));
            r.right[i] = softClip(1.1 * (dryR_[i] + reverbLevel * wetR[i]));
        }
        // Both high bands are taken in full before either side changes. This runs after softClip,
        // so the lift can raise peaks again; the renderer's limiter deals with those later.
        if (air > 0) {
            Svf hl, hr;
            Buf highL = processLooped(r.left, [&](double x) { return hl.high(x, 1500); });
            Buf highR = processLooped(r.right, [&](double x) { return hr.high(x, 1500); });
            for (size_t i = 0; i < r.left.size(); ++i) {
                r.left[i] += air * highL[i];
                r.right[i] += air * highR[i];
            }
        }
        return r;
    }

private:
    double beat_;
    int bars_;
    Buf dryL_, dryR_, send_;
};

// Calls f once per sample with t rising from 0. The voices depend on that order, since their
// oscillators, filters and noise step forward on each call and live in the caller's locals.
template <class F>
Buf shape(double seconds, F f) {
    Buf b = blank(seconds);
    for (size_t i = 0; i < b.size(); ++i) b[i] = f(static_cast<double>(i) / kRate);
    return b;
}

// The first two saws sit either side of the pitch and beat slowly: 220 Hz with detune 0.004 gives
// 220.88 and 219.12, or 1.76 beats a second. The buffer outlasts hold by 1.2 s to fit the 1.1 s
// tail given to adsr, so chords overlap into the next bar.
Buf pad(double hz, double hold, double detune, double bright) {
    Osc a(0.1), b(0.43), c(0.77);
    Svf lp;
    Osc lfo;
    return shape(hold + 1.2, [&](double t) {
        double x = a.saw(hz * (1 + detune)) + b.saw(hz * (1 - detune)) + 0.5 * c.saw(hz * 2.001);
        double env = adsr(t, 0.35, 0.6, 0.8, 1.1, hold);
        return lp.low(x, hz * 2.0 + 900 * bright * (0.8 + 0.2 * lfo.sine(0.3)), 0.8) * env * 0.3;
    });
}

Buf pluckNote(double hz, double seconds, double bright, Rng& rng) {
    Buf b = pluck(hz, seconds + 0.05, bright, rng);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The extra 0.05 s of string gives this fade room, so the note doesn't stop with a click.
        b[i] *= t < seconds ? 1.0 : decay(t - seconds, 0.02);
    }
    return b;
}

Buf bass(double hz, double hold, double bright) {
    Osc saw, sub;
    Svf lp;
    return shape(hold + 0.08, [&](double t) {
        double env = adsr(t, 0.004, 0.12, 0.7, 0.06, hold);
        // The cutoff falls from its opening brightness towards 1.5 times the pitch, which gives
        // the note its bite. The sub sine bypasses the filter and keeps the low end steady.
        double cutoff = hz * 1.5 + (500 + 1800 * bright) * decay(t, 0.25);
        return (lp.low(saw.saw(hz), cutoff, 1.1) * 0.8 + sub.sine(hz) * 0.6) * env;
    });
}

Buf lead(double hz, double hold, double squareMix) {
    Osc a, b, vib;
    Svf lp;
    return shape(hold + 0.25, [&](double t) {
        // Vibrato grows to its full depth, about 10 cents, over 0.35 s, so short notes stay nearly
        // straight. Both oscillators share v and stay in tune with each other.
        double v = 1.0 + 0.006 * vib.sine(5.4) * std::min(t / 0.35, 1.0);
        double x = (1 - squareMix) * a.saw(hz * v) + squareMix * b.square(hz * v, 0.4);
        double env = adsr(t, 0.012, 0.2, 0.65, 0.2, hold);
        return lp.low(x, 1200 + 3500 * env, 0.9) * env * 0.5;
    });
}

Buf powerChord(double rootHz, double hold) {
    Osc a, b, c, d;
    Svf lp;
    return shape(hold + 0.06, [&](double t) {
        // 1.4983 is the equal-tempered fifth, seven semitones. The voices are summed before
        // softClip so that they distort together, and the low-pass then tames the harmonics this
        // adds.
        double x = a.saw(rootHz) + b.saw(rootHz * 1.4983) + 0.7 * c.saw(rootHz * 2.0) + 0.5 * d.saw(rootHz * 1.004);
        double env = adsr(t, 0.003, 0.1, 0.75, 0.05, hold);
        return lp.low(softClip(2.5 * x) * 0.5, 3200, 0.8) * env;
    });
}

Buf marimba(double hz, Rng& rng) {
    // This draw is the only thing that differs between two hits of the same pitch.
    Osc a(rng.uniform()), b, c;
    return shape(0.7, [&](double t) {
        return (a.sine(hz) + 0.35 * b.sine(hz * 4.0) * decay(t, 0.08) + 0.12 * c.sine(hz * 9.9) * decay(t, 0.03)) *
               decay(t, 0.55) * attack(t, 0.001);
    });
}

Buf chime(double hz) {
    Osc a, b, c;
    return shape(1.6, [&](double t) {
        return (a.sine(hz) + 0.3 * b.sine(hz * 2.0) * decay(t, 0.5) + 0.12 * c.sine(hz * 3.01) * decay(t, 0.25)) *
               decay(t, 1.3) * attack(t, 0.002);
    });
}

// The pitch drops from 158 Hz towards 48 Hz and is near 88 Hz after 30 ms. Its own fixed Rng makes
// every kick identical, so a theme renders it once and reuses the buffer without disturbing its
// own noise sequence.
Buf kick() {
    Osc o;
    Svf lp;
    Rng rng(7);
    return shape(0.45, [&](double t) {
        double hz = 48 + 110 * std::exp(-t / 0.03);
        double click = lp.low(rng.bipolar(), 4000) * decay(t, 0.006);
        return (o.sine(hz) * decay(t, 0.38) + 0.3 * click) * attack(t, 0.0015);
    });
}

Buf snare(Rng& rng, double bright = 1.0) {
    Osc tone;
    Svf bp, hp;
    return shape(0.3, [&](double t) {
        double n = rng.bipolar();
        // One noise value feeds both filters. `bright` moves only the band-pass: 1.2 centres it at
        // 2160 Hz, 0.8 at 1440 Hz.
        double body = bp.band(n, 1800 * bright, 0.8) * 1.4 + 0.4 * hp.high(n, 6000);
        return (body * decay(t, 0.19) + 0.6 * tone.sine(190) * decay(t, 0.07)) * attack(t, 0.001);
    });
}

Buf hat(Rng& rng, double length) {
    Svf hp, hp2;
    return shape(length * 2.5, [&](double t) {
        return hp2.high(hp.high(rng.bipolar(), 7500), 7500) * decay(t, length) * attack(t, 0.0005);
    });
}

Buf crash(Rng& rng) {
    Svf hp, bp;
    return shape(2.4, [&](double t) {
        double n = rng.bipolar();
        return (hp.high(n, 5000) + 0.4 * bp.band(n, 3500, 1.0)) * decay(t, 2.0) * attack(t, 0.002);
    });
}

Buf rim(Rng& rng) {
    Osc o;
    Svf bp;
    return shape(0.08, [&](double t) { return (0.8 * o.sine(820) + bp.band(rng.bipolar(), 2200, 2.0)) * decay(t, 0.035); });
}

// Notes follow one another from fromBar, so the durations alone set the timing. A pitch of 0 or
// less is a rest that still takes its beats. Voices are held for 92% of the written length, which
// separates repeated notes.
void melody(Song& s, const std::vector<Note>& notes, int fromBar, const std::function<Buf(double hz, double seconds)>& voiceOf,
            double gain, double pan, double reverb) {
    double beats = fromBar * 4;
    for (const Note& n : notes) {
        if (n.pitch > 0) s.add(voiceOf(midiHz(n.pitch), n.beats * s.beat() * 0.92), beats * s.beat(), gain, pan, reverb);
        beats += n.beats;
    }
}

Raw menuTheme() {
    // A minor, steady and a little mysterious, opening into a melody in the second half.
    Song s(92, 16);
    Rng rng(201);
    const std::vector<Chord> chords = {
        {57, 60, 64}, {53, 57, 60}, {52, 55, 60}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}, {50, 53, 57}, {52, 56, 59},
        {53, 57, 60}, {55, 59, 62}, {52, 55, 59}, {57, 60, 64}, {50, 53, 57}, {55, 59, 62}, {52, 55, 60}, {52, 56, 59},
    };
    const int roots[] = {45, 41, 48, 43, 45, 41, 38, 40, 41, 43, 40, 45, 38, 43, 36, 40};
    const double bar = 4 * s.beat();
    Buf k = kick();
    for (int b = 0; b < 16; ++b) {
        const Chord& c = chords[static_cast<size_t>(b)];
        for (int n : c) {
            // The two layers use different detunes, so left and right never carry the same wave
            // and the chord sounds wide.
            s.add(pad(midiHz(n), bar * 0.98, 0.004, 0.8), s.at(b, 0), 0.16, -0.5, 0.5);
            s.add(pad(midiHz(n), bar * 0.98, 0.006, 0.8), s.at(b, 0), 0.16, 0.5, 0.5);
        }
        // Arpeggio up and down the chord, with an echo on the other side.
        const int order[] = {0, 1, 2, 3, 2, 1, 0, 1};
        for (int i = 0; i < 8; ++i) {
            int o = order[i];
            // Order 3 stands for the root an octave up, as the chords have three notes. {57, 60,
            // 64} plays 69, 72, 76, 81, 76, 72, 69, 72.
            int note = (o == 3 ? c[0] + 12 : c[static_cast<size_t>(o)]) + 12;
            Buf p = pluckNote(midiHz(note), s.beat() * 0.45, 0.55, rng);
            double pan = i % 2 ? 0.35 : -0.35;
            s.add(p, s.at(b, i * 0.5), 0.22, pan, 0.35);
            // The echo reuses p, so it draws no new noise. The last one falls at beat 4.25, inside
            // the next bar, and in the final bar it wraps to the start of the loop.
            s.add(p, s.at(b, i * 0.5 + 0.75), 0.08, -pan, 0.5);
        }
        // Bass: half notes first, pulsing eighths once the melody enters.
        double r = midiHz(roots[b]);
        if (b < 8) {
            s.add(bass(r, s.beat() * 1.9, 0.3), s.at(b, 0), 0.42, 0, 0);
            s.add(bass(r, s.beat() * 1.9, 0.3), s.at(b, 2), 0.38, 0, 0);
        } else {
            for (int i = 0; i < 8; ++i) s.add(bass(r * (i == 6 ? 2 : 1), s.beat() * 0.42, 0.45), s.at(b, i * 0.5), 0.36, 0, 0);
        }
        // Drums build: kick alone, then a half-time snare, then the full beat.
        s.add(k, s.at(b, 0), 0.7, 0, 0);
        s.add(k, s.at(b, 2.5), 0.45, 0, 0);
        if (b >= 4) s.add(snare(rng), s.at(b, 2), b >= 8 ? 0.3 : 0.22, 0.05, 0.4);
        if (b >= 8) {
            s.add(k, s.at(b, 2), 0.55, 0, 0);
            s.add(snare(rng), s.at(b, 3.75), 0.08, 0.05, 0.3);
        }
        for (int i = 0; i < 8; ++i) s.add(hat(rng, i % 2 ? 0.03 : 0.05), s.at(b, i * 0.5), i % 2 ? 0.06 : 0.1, 0.3, 0.1);
    }
    s.add(crash(rng), s.at(0, 0), 0.12, -0.3, 0.4);
    s.add(crash(rng), s.at(8, 0), 0.16, 0.3, 0.4);
    const std::vector<Note> tune = {
        {72, 2}, {69, 1}, {72, 1}, {74, 2}, {71, 1}, {74, 1}, {76, 3}, {74, 0.5}, {72, 0.5}, {69, 4},
        {69, 1}, {74, 1}, {77, 2}, {74, 1}, {71, 1}, {67, 2}, {72, 2}, {76, 2}, {71, 2}, {68, 2},
    };
    // The tune's durations add up to 32 beats, exactly bars 8 to 15. A longer one would wrap and
    // sound over the opening.
    melody(s, tune, 8, [](double hz, double sec) { return lead(hz, sec, 0.25); }, 0.32, 0.1, 0.55);
    return s.finish(0.55);
}

Raw gameplayTheme() {
    // E minor at 132, 32 bars (58 s): the lead states the tune from the first bar, a second tune
    // answers it, then both come back an octave up over the full band. Bright on purpose: the
    // lead, guitars and cymbals carry the 1-4 kHz band that effects would otherwise cover.
    Song s(132, 32);
    Rng rng(202);
    // One 16-bar progression, played twice. Its first half carries tuneA and its second half
    // tuneB, so the tunes have to start on bars that keep this pairing.
    const int roots16[] = {40, 36, 43, 38, 40, 36, 38, 35, 36, 38, 40, 40, 36, 38, 35, 35};
    const std::vector<Chord> chords16 = {
        {64, 67, 71}, {60, 64, 67}, {62, 67, 71}, {62, 66, 69}, {64, 67, 71}, {60, 64, 67}, {62, 66, 69}, {63, 66, 71},
        {60, 64, 67}, {62, 66, 69}, {64, 67, 71}, {64, 67, 71}, {60, 64, 67}, {62, 66, 69}, {63, 66, 71}, {63, 66, 71},
    };
    Buf k = kick();
    for (int b = 0; b < 32; ++b) {
        const int i16 = b % 16;
        const bool full = b >= 8; // the first eight bars leave out the stabs
        const double r = midiHz(roots16[i16]);
        for (int i = 0; i < 8; ++i) {
            double hz = (i == 5 || i == 7) ? r * 2 : r;
            s.add(bass(hz, s.beat() * 0.4, 0.8), s.at(b, i * 0.5), 0.34, 0, 0);
        }
        for (int i = 0; i < 4; ++i) s.add(k, s.at(b, i), 0.7, 0, 0);
        if (b % 2 == 1) s.add(k, s.at(b, 3.5), 0.4, 0, 0);
        s.add(snare(rng, 1.2), s.at(b, 1), 0.45, 0.05, 0.3);
        s.add(snare(rng, 1.2), s.at(b, 3), 0.45, 0.05, 0.3);
        if (b % 4 == 3) {
            s.add(snare(rng, 1.2), s.at(b, 3.5), 0.28, 0.1, 0.3);
            s.add(snare(rng, 1.2), s.at(b, 3.75), 0.32, 0.15, 0.3);
        }
        for (int i = 0; i < 16; ++i) {
            bool open = i == 14;
            // Off-beat eighths are accented. Step 14 is one of them and also the open hat, so it
            // gets 0.16 + 0.04 = 0.2.
            s.add(hat(rng, open ? 0.18 : 0.03), s.at(b, i * 0.25), (i % 4 == 2 ? 0.16 : 0.1) + (open ? 0.04 : 0), 0.35, 0.05);
        }
        if (full) {
            const double hits[][2] = {{0, 0.5}, {0.75, 0.25}, {1.5, 0.5}, {2.5, 0.5}, {3.0, 0.25}, {3.5, 0.4}};
            double root = midiHz(roots16[i16] + 12);
            for (auto& h : hits) {
                Buf st = powerChord(root, h[1] * s.beat());
                s.add(st, s.at(b, h[0]), 0.12, -0.45, 0.2);
                // The same stab 12 ms later on the other side widens the guitar. The offset is in
                // seconds, so it doesn't scale with the tempo.
                s.add(st, s.at(b, h[0]) + 0.012, 0.12, 0.45, 0.2);
            }
        }
        // Muted-guitar sixteenths on the chord, an octave up once the band is full.
        const Chord& c = chords16[static_cast<size_t>(i16)];
        for (int i = 0; i < 16; ++i) {
            // Three chord notes against groups of four steps shift the accents through the bar,
            // and every fourth step drops an octave. Bar 0 starts 64, 67, 71, 52, 67, 71, 64, 55.
            // The lift of 12 begins at bar 16, eight bars after the stabs.
            int n = c[static_cast<size_t>(i % 3)] - (i % 4 == 3 ? 12 : 0) + (b >= 16 ? 12 : 0);
            s.add(pluckNote(midiHz(n), s.beat() * 0.18, 0.6, rng), s.at(b, i * 0.25), i % 4 == 0 ? 0.17 : 0.11, 0.3, 0.2);
        }
        for (int n : c) s.add(pad(midiHz(n), 4 * s.beat(), 0.005, 0.8), s.at(b, 0), 0.05, 0, 0.5);
    }
    for (int b : {0, 8, 16, 24}) s.add(crash(rng), s.at(b, 0), 0.22, b % 16 ? 0.3 : -0.3, 0.3);
    const std::vector<Note> tuneA = {
        {76, 0.5}, {79, 0.5}, {81, 1}, {79, 0.5}, {76, 0.5}, {74, 1}, {74, 0.5}, {76, 0.5}, {78, 1}, {81, 1}, {78, 1},
        {79, 1.5}, {78, 0.5}, {76, 2}, {71, 0.5}, {74, 0.5}, {76, 0.5}, {79, 0.5}, {83, 2},
        {84, 1}, {83, 0.5}, {81, 0.5}, {79, 1}, {76, 1}, {78, 1}, {81, 1}, {86, 2},
        {83, 1.5}, {81, 0.5}, {78, 1}, {75, 1}, {78, 2}, {71, 2},
    };
    const std::vector<Note> tuneB = {
        {72, 1}, {76, 0.5}, {79, 0.5}, {84, 1.5}, {83, 0.5}, {81, 1}, {78, 1}, {74, 1}, {78, 1},
        {79, 1}, {83, 0.5}, {81, 0.5}, {79, 1}, {76, 1}, {79, 2}, {76, 1}, {78, 1},
        {72, 1}, {76, 0.5}, {79, 0.5}, {84, 1}, {86, 1}, {83, 1}, {81, 1}, {78, 2},
        {76, 1}, {79, 1}, {83, 1}, {78, 1}, {75, 2}, {78, 2},
    };
    auto leadVoice = [](double hz, double sec) { return lead(hz, sec, 0.6); };
    auto highVoice = [](double hz, double sec) { return lead(hz * 2, sec, 0.35); };
    melody(s, tuneA, 0, leadVoice, 0.34, -0.1, 0.35);
    melody(s, tuneB, 8, leadVoice, 0.34, 0.1, 0.35);
    melody(s, tuneA, 16, highVoice, 0.3, -0.15, 0.4);
    melody(s, tuneA, 16, leadVoice, 0.16, 0.15, 0.3); // doubled an octave under
    melody(s, tuneB, 24, highVoice, 0.3, 0.15, 0.4);
    return s.finish(0.4, 0.6);
}

Raw selectionTheme() {
    // C major at 112, light and bouncy: marimba, plucked bass, brushed drums, chime tune.
    Song s(112, 16);
    Rng rng(203);
    const std::vector<Chord> chords = {
        {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
        {53, 57, 60}, {55, 59, 62}, {52, 55, 59}, {57, 60, 64}, {50, 53, 57}, {55, 59, 62}, {60, 64, 67}, {55, 59, 62},
    };
    const int roots[] = {36, 45, 41, 43, 36, 45, 41, 43, 41, 43, 40, 45, 38, 43, 36, 43};
    Buf k = kick();
    for (int b = 0; b < 16; ++b) {
        const Chord& c = chords[static_cast<size_t>(b)];
        const int pattern[] = {0, 2, 1, 2, 0, 2, 1, 2};
        for (int i = 0; i < 8; ++i) {
            // Steps 3 and 7 both take the top chord note and raise it a further octave: {60, 64,
            // 67} plays 72, 79, 76, 91, then repeats.
            int n = c[static_cast<size_t>(pattern[i])] + 12 + (i == 3 || i == 7 ? 12 : 0);
            double pan = (i % 2 ? 0.4 : -0.2);
            // Off-beats come 0.04 of a beat late, about 21 ms at this tempo, for a slight swing.
            s.add(marimba(midiHz(n), rng), s.at(b, i * 0.5 + (i % 2 ? 0.04 : 0.0)), i % 2 ? 0.18 : 0.24, pan, 0.3);
        }
        const double r = midiHz(roots[b]);
        const double bassHits[][2] = {{0, 1.2}, {1.5, 0.4}, {2, 1.0}, {3.5, 0.4}};
        // The hit at 3.5 jumps an octave to lead into the next bar. The exact comparison works
        // because 3.5 comes unchanged from the table.
        for (auto& h : bassHits) s.add(bass(r * (h[0] == 3.5 ? 2 : 1), h[1] * s.beat(), 0.35), s.at(b, h[0]), 0.4, 0, 0);
        s.add(k, s.at(b, 0), 0.6, 0, 0);
        s.add(k, s.at(b, 2), 0.5, 0, 0);
        s.add(k, s.at(b, 2.5), 0.25, 0, 0);
        s.add(rim(rng), s.at(b, 1), 0.22, 0.2, 0.2);
        s.add(rim(rng), s.at(b, 3), 0.22, 0.2, 0.2);
        if (b >= 8) s.add(snare(rng, 0.8), s.at(b, 3), 0.16, -0.1, 0.5);
        for (int i = 0; i < 16; ++i) s.add(hat(rng, 0.02), s.at(b, i * 0.25), i % 2 ? 0.05 : 0.035, -0.4, 0.05);
        for (int n : c) s.add(pad(midiHz(n), 4 * s.beat(), 0.004, 0.4), s.at(b, 0), 0.07, 0, 0.6);
    }
    const std::vector<Note> tune = {
        {76, 1}, {79, 1}, {84, 1}, {79, 1}, {81, 1.5}, {79, 0.5}, {76, 2}, {77, 1}, {81, 1}, {84, 1}, {81, 1}, {79, 3}, {74, 1},
        {77, 0.5}, {76, 0.5}, {77, 1}, {81, 2}, {79, 0.5}, {77, 0.5}, {79, 1}, {83, 2}, {83, 1}, {79, 1}, {76, 2},
        {81, 1}, {76, 1}, {72, 2}, {74, 1}, {77, 1}, {81, 1}, {77, 1}, {79, 1}, {83, 1}, {86, 2},
        {84, 2}, {79, 1}, {76, 1}, {74, 2}, {71, 1}, {67, 1},
    };
    // chime ignores the note length and rings for 1.6 s, about three beats, so notes overlap. The
    // 48 beats of the tune fill bars 4 to 15 after a four-bar introduction.
    melody(s, tune, 4, [](double hz, double) { return chime(hz); }, 0.2, 0.15, 0.5);
    return s.finish(0.5);
}

} // namespace

// The list is built on the first call and stays put, so the renderer may keep pointers into it. No
// music is rendered until a recipe's make is called. The class string has to match a name in
// soundClasses(), or render throws; effects are searched first, so a track sharing an effect's
// name would not be found.
const std::vector<Recipe>& musicRecipes() {
    static const std::vector<Recipe> list = {
        {"music_menu", menuTheme, "music"},
        {"music_gameplay", gameplayTheme, "music"},
        {"music_selection", selectionTheme, "music"},
    };
    return list;
}

} // namespace iw::synth
