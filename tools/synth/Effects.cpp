/*
 * Synthesizes the game's sound effects, one function per effect, and lists them in a table by name
 * and group. An effect builds its layers with a per-sample function run over a stretch of time,
 * mixes them into a blank buffer at offsets in seconds, often saturates the sum, and wraps it as a
 * one-shot or a loop. Effects with noise seed their own generator with a fixed number, so one
 * effect's randomness does not depend on another's. Within an effect the layers share that
 * generator, so adding, removing or reordering draws changes the layers that follow.
 */
#include "tools/synth/Render.h"

namespace iw::synth {
namespace {

// Calls f once per sample in rising time from t = 0. The lambdas passed in rely on that order,
// because they step oscillators and filters held by reference; those only have to outlive this
// call, since the buffer is complete on return.
template <class F>
Buf shape(double seconds, F f) {
    Buf b = blank(seconds);
    for (size_t i = 0; i < b.size(); ++i) b[i] = f(static_cast<double>(i) / kRate);
    return b;
}

// Falling sine thump: kicks, body hits, the low end of blasts.
Buf thump(double seconds, double fromHz, double toHz, double sweep, double t60) {
    Osc o;
    return shape(seconds, [&](double t) {
        // The pitch closes in on toHz by a factor of e per sweep seconds: from 140 to 45 Hz with
        // sweep 0.05 it is near 80 Hz after 50 ms. The oscillator accumulates phase, so the glide
        // makes no jumps.
        double hz = toHz + (fromHz - toHz) * std::exp(-t / sweep);
        return o.sine(hz) * decay(t, t60) * attack(t, 0.002);
    });
}

// Filtered noise burst with an exponential tail.
Buf noiseBurst(double seconds, Rng& rng, double lowHz, double highHz, double t60, double att = 0.001) {
    // Two filters in series leave the band between lowHz and highHz. One random number is drawn
    // per sample, so a 0.12 s burst uses about 5292 of them, and a new length shifts the
    // randomness of later layers.
    Svf hp, lp;
    return shape(seconds, [&](double t) {
        double n = rng.bipolar();
        n = hp.high(n, lowHz);
        n = lp.low(n, highHz);
        return n * decay(t, t60) * attack(t, att);
    });
}

// Inharmonic partials of a struck metal body.
Buf metalHit(double seconds, double baseHz, double t60, Rng& rng, double brightness = 1.0) {
    static const double ratios[] = {1.0, 2.32, 3.17, 4.25, 5.43, 6.63, 8.12, 9.38};
    Buf b = blank(seconds);
    for (int k = 0; k < 8; ++k) {
        Osc o(rng.uniform());
        // Detunes each partial by up to 0.4 percent, so that two hits at the same base pitch still
        // differ.
        double hz = baseHz * ratios[k] * (1.0 + 0.004 * rng.bipolar());
        // Partials too near half the sample rate are dropped: at a base of 2400 Hz the last ratio
        // lands near 22500 Hz and is skipped. The test comes after both draws, so a skipped
        // partial uses up as much randomness as a sounding one.
        if (hz > kRate * 0.45) continue;
        // The lowest partial is held to 0.7, just under the second at 0.72, so the hit does not
        // settle on one clear note. Brightness scales all partials alike: 0.5 gives a factor of
        // 0.8 and leaves the strike noise as it is.
        double amp = std::pow(0.72, k) * (k == 0 ? 0.7 : 1.0) * (0.6 + 0.4 * brightness);
        // Higher partials die sooner: the eighth lasts t60 / 3.45, so the ring darkens as it
        // fades.
        double life = t60 / (1.0 + 0.35 * k);
        for (size_t i = 0; i < b.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            b[i] += o.sine(hz) * amp * decay(t, life) * attack(t, 0.0005);
        }
    }
    Buf strike = noiseBurst(0.05, rng, 1500, 9000, 0.02);
    mixAt(b, strike, 0, 0.6);
    return b;
}

// Glottal buzz through three formant bands: grunts and cries.
Buf voice(double seconds, const std::function<double(double)>& pitch,
          const std::function<std::array<double, 3>(double)>& formants,
          const std::function<double(double)>& amp, Rng& rng, double breath = 0.15) {
    Osc glottis;
    Osc vibrato;
    Svf f1, f2, f3;
    OnePole tilt;
    return shape(seconds, [&](double t) {
        // A slow vibrato of 1.2 percent plus a fresh random offset of up to 0.6 percent on every
        // sample roughens the pitch.
        double hz = pitch(t) * (1.0 + 0.012 * vibrato.sine(5.5) + 0.006 * rng.bipolar());
        // The low-pass softens the saw before breath noise joins it, so the noise keeps its high
        // end.
        double src = tilt.low(glottis.saw(hz), 2500) + breath * rng.bipolar();
        auto f = formants(t);
        // Each band peaks at a gain equal to its q, so the 0.6 and 0.3 weights act on top of gains
        // of 7, 9 and 10.
        double y = f1.band(src, f[0], 7) * 1.0 + f2.band(src, f[1], 9) * 0.6 + f3.band(src, f[2], 10) * 0.3;
        return y * amp(t);
    });
}

// Dividing by the clipped gain keeps a sample of 1.0 at 1.0 whatever the gain, while quieter ones
// are lifted: with gain 2.2, 0.5 becomes about 0.82. The gain must not be 0, and larger peaks can
// still end slightly above 1.
void drive(Buf& b, double gain) {
    for (double& v : b) v = softClip(v * gain) / softClip(gain);
}

// Fills the left channel only. The buffer is taken by value, so callers that move theirs in hand
// it over without a copy.
Raw mono(Buf b, bool loops = false) {
    Raw r;
    r.left = std::move(b);
    r.loops = loops;
    return r;
}

Raw rocketFire() {
    Rng rng(101);
    Buf out = blank(1.8);
    // Ignition crack, then the motor's roar pulling away (falling band, falling level).
    mixAt(out, noiseBurst(0.12, rng, 400, 6000, 0.06), 0, 0.9);
    mixAt(out, thump(0.4, 140, 45, 0.05, 0.3), 0, 0.8);
    Svf band, low;
    Osc wobble;
    Buf roar = shape(1.75, [&](double t) {
        // The band starts at 2650 Hz and sinks towards 450 Hz; after 0.7 s it is near 1260 Hz.
        double centre = 2200 * std::exp(-t / 0.7) + 450;
        double n = rng.bipolar();
        // Both filters get the same noise sample, so the hiss and the low rumble belong to one
        // source.
        double y = band.band(n, centre, 1.4) * 1.6 + low.low(n, 180) * 0.8;
        // The 23 Hz wobble moves the level between 0.70 and 1.0, a flutter on top of the fade.
        double env = attack(t, 0.03) * decay(t, 1.6) * (0.85 + 0.15 * wobble.sine(23));
        return y * env;
    });
    mixAt(out, roar, 0.01, 1.0);
    // Sparse crackle of burning propellant.
    for (int i = 0; i < 40; ++i) {
        double at = rng.range(0.02, 1.1);
        // The gain follows the crackle's own start time, so late ones are almost inaudible: at 1.1
        // s it is below 0.001.
        mixAt(out, noiseBurst(0.01, rng, 2000, 12000, 0.004), at, 0.5 * decay(at, 1.2));
    }
    drive(out, 1.6);
    return mono(std::move(out));
}

// One round of the mini-gun: every one differs a little in pitch, body and crack, so the loop
// reads as a gun and not as a buzz.
Buf gunRound(Rng& rng) {
    Buf out = blank(0.12);
    // One pitch factor moves both ends of the thump and one level scales thump and body, so a
    // round varies as a whole.
    const double pitch = rng.range(0.88, 1.12);
    const double v = rng.range(0.8, 1.0);
    mixAt(out, noiseBurst(0.09, rng, rng.range(600, 900), rng.range(5500, 8000), rng.range(0.028, 0.042)), 0, v);
    mixAt(out, thump(0.1, 230 * pitch, 70 * pitch, 0.01, rng.range(0.05, 0.07)), 0, 0.95 * v);
    // The crack comes 3 to 5 ms after the body, which keeps it audible as a separate edge.
    mixAt(out, noiseBurst(0.02, rng, 3000, 12000, 0.006), 0.003 + 0.002 * rng.uniform(), rng.range(0.25, 0.45));
    return out;
}

Raw miniGunFire() {
    // Three seconds of fire at 25 rounds a second, as a loop: rounds wrap around the seam.
    Rng rng(102);
    const double loopLen = 3.0;
    const int rounds = 75;
    Buf out = blank(loopLen);
    for (int k = 0; k < rounds; ++k) {
        // Rounds are 40 ms apart with up to 2 ms of jitter either way. The first can therefore
        // start slightly before 0, and since a round lasts 120 ms the last ones run past the end;
        // both need the wrapping mix.
        const double at = k * loopLen / rounds + rng.range(-0.002, 0.002);
        mixWrapped(out, gunRound(rng), at, 1.0);
        // Spent cases now and then.
        if (rng.uniform() < 0.18) {
            // About 13 of the 75 rounds drop a case. It rings 0.15 to 0.4 s after its round, so
            // late in the loop it can fall beyond 3.0 s and has to wrap too.
            Osc o(rng.uniform());
            const double hz = rng.range(3800, 6200);
            mixWrapped(out, shape(0.06, [&](double t) { return o.sine(hz) * decay(t, 0.03) * attack(t, 0.0005); }),
                       at + rng.range(0.15, 0.4), 0.08);
        }
    }
    // The barrels' motor, with a slow wobble; whole cycles per loop, so it joins without a click.
    Osc motor, motor2, wob;
    Svf mlp;
    Buf whine = shape(loopLen, [&](double) {
        // The wobble runs at 2/3 Hz, two full turns in 3 s, and averages out to 1. The saws
        // therefore still complete 330 and 660 cycles; a new loop length or pitch has to keep
        // these counts whole.
        const double w = 1.0 + 0.01 * wob.sine(1.0 / loopLen * 2);
        return mlp.low(motor.saw(110 * w) + 0.5 * motor2.saw(220 * w), 1100);
    });
    mixWrapped(out, whine, 0, 0.08);
    drive(out, 2.2);
    return mono(std::move(out), true);
}

// The barrels winding up before the first round, and down after the last.
Buf barrelMotor(double seconds, double fromHz, double toHz, double curve, double level, Rng& rng) {
    Osc a, b;
    Svf lp, bp;
    return shape(seconds, [&](double t) {
        // A curve below 1 puts most of the change early: with 0.6, half the time covers about 66
        // percent of the way. The min() holds the final speed.
        const double u = std::pow(std::min(t / seconds, 1.0), curve);
        const double hz = fromHz + (toHz - fromHz) * u;
        // The cutoff, like the centre of the air noise below, rises with the motor's speed: 840 Hz
        // at 30 Hz, 1520 Hz at 115 Hz. The sound brightens as the barrels turn faster.
        const double tone = lp.low(a.saw(hz) + 0.5 * b.saw(hz * 2.0), 600 + 8 * hz);
        const double air = bp.band(rng.bipolar(), 900 + 10 * hz, 1.2) * 0.4;
        return (tone + air) * level;
    });
}

Raw miniGunSpinUp() {
    Rng rng(131);
    // Ends at 115 Hz, close to the 110 Hz motor in the firing loop; the spin-down starts from the
    // same 115 Hz.
    Buf out = barrelMotor(0.32, 30, 115, 0.6, 1.0, rng);
    for (size_t i = 0; i < out.size(); ++i) out[i] *= attack(static_cast<double>(i) / kRate, 0.04);
    // A latch clicks as the barrels reach speed.
    mixAt(out, noiseBurst(0.02, rng, 2000, 9000, 0.006, 0.0003), 0.27, 0.6);
    return mono(std::move(out));
}

Raw miniGunSpinDown() {
    Rng rng(132);
    Buf out = barrelMotor(1.1, 115, 12, 0.5, 1.0, rng);
    // The motor helper has a constant level, so the fade is applied here. The 5 ms attack is short
    // because the barrels are already turning at the start.
    for (size_t i = 0; i < out.size(); ++i) out[i] *= decay(static_cast<double>(i) / kRate, 1.0) * attack(static_cast<double>(i) / kRate, 0.005);
    // The empty chambers ticking past, slower and slower.
    double at = 0.0, gap = 0.03;
    // Each gap is 1.22 times the one before, starting at 30 ms. That gives 11 ticks, the last at
    // about 0.86 s, each fainter than the one before.
    while (at < 0.9) {
        mixAt(out, noiseBurst(0.01, rng, 2500, 10000, 0.003, 0.0002), at, 0.35 * decay(at, 0.9));
        at += gap;
        gap *= 1.22;
    }
    return mono(std::move(out));
}

Raw blast() {
    // Four layers: the crack of the detonation, the body of the blast, a long low rumble and a
    // tail of debris falling back.
    Rng rng(103);
    Buf out = blank(3.6);
    mixAt(out, noiseBurst(0.035, rng, 500, 15000, 0.016, 0.0004), 0, 0.6);
    mixAt(out, thump(0.25, 180, 60, 0.02, 0.15), 0, 0.9);
    Svf lp, lp2;
    Buf body = shape(1.6, [&](double t) {
        // The filter closes from 4420 Hz towards 220 Hz and is near 1770 Hz after 0.2 s. The
        // second filter follows at 1.5 times the cutoff, so the highs are cut more steeply than
        // one filter could.
        const double cutoff = 220 + 4200 * std::exp(-t / 0.2);
        return lp2.low(lp.low(rng.bipolar(), cutoff, 0.9), cutoff * 1.5) * 2.4 * decay(t, 1.5) * attack(t, 0.003);
    });
    mixAt(out, body, 0, 1.0);
    Svf rl, rl2;
    Osc sub;
    Buf rumble = shape(3.5, [&](double t) {
        const double n = rl2.low(rl.low(rng.bipolar(), 110, 0.8), 90);
        // The sine under the noise drops from 70 Hz towards 32 Hz, most of it within the first
        // half second.
        const double hz = 32 + 38 * std::exp(-t / 0.25);
        return (n * 3.0 + 0.6 * sub.sine(hz)) * decay(t, 2.4) * attack(t, 0.03);
    });
    mixAt(out, rumble, 0.01, 0.9);
    // Debris: pieces of different sizes landing, densest just after the blast.
    for (int i = 0; i < 90; ++i) {
        // Raising the draw to 1.6 crowds the pieces towards the start: a draw of 0.5 lands at
        // about 1.21 s, not at 1.7 s. The latest start is 3.15 s, which leaves room for a 0.25 s
        // hit inside the 3.6 s buffer.
        const double at = 0.25 + 2.9 * std::pow(rng.uniform(), 1.6);
        // Time is counted from 0.25 s, where the debris begins, so the earliest pieces are not
        // already faded.
        const double g = 0.9 * decay(at - 0.25, 3.4) * rng.range(0.3, 1.0);
        if (rng.uniform() < 0.3)
            mixAt(out, metalHit(0.25, rng.range(700, 2400), rng.range(0.08, 0.2), rng, 0.5), at, g * 0.5);
        else
            mixAt(out, noiseBurst(0.04, rng, rng.range(500, 1500), rng.range(4000, 9000), rng.range(0.01, 0.025)), at, g);
    }
    Svf gravel;
    // The half sine takes the trickle from silence and back to silence over its 2.6 s, so neither
    // end makes an edge.
    Buf trickle = shape(2.6, [&](double t) { return gravel.band(rng.bipolar(), 2500, 0.7) * std::sin(kPi * t / 2.6) * decay(t, 2.2); });
    mixAt(out, trickle, 0.4, 0.3);
    drive(out, 3.2);
    return mono(std::move(out));
}

Raw enemyDie() {
    Rng rng(104);
    Buf out = blank(1.1);
    // Pitch slides from 175 to 85 Hz in half a second while the two lower formants sink with it,
    // so the cry sags in colour as well as in pitch.
    Buf grunt = voice(
        0.6, [](double t) { return 175.0 - 90.0 * std::min(t / 0.5, 1.0); },
        [](double t) {
            double u = std::min(t / 0.5, 1.0);
            return std::array<double, 3>{720 - 250 * u, 1150 - 300 * u, 2500};
        },
        [](double t) { return attack(t, 0.02) * (t < 0.35 ? 1.0 : decay(t - 0.35, 0.25)); }, rng, 0.25);
    mixAt(out, grunt, 0, 1.0);
    // The body hitting the ground.
    mixAt(out, thump(0.3, 110, 55, 0.03, 0.18), 0.52, 0.8);
    mixAt(out, noiseBurst(0.25, rng, 80, 700, 0.12), 0.52, 0.6);
    return mono(std::move(out));
}

Raw enemyFire() {
    Rng rng(105);
    Buf out = blank(0.5);
    mixAt(out, noiseBurst(0.08, rng, 1200, 12000, 0.03, 0.0003), 0, 0.5);
    mixAt(out, noiseBurst(0.3, rng, 200, 3500, 0.17, 0.002), 0, 1.0);
    mixAt(out, thump(0.2, 160, 55, 0.012, 0.12), 0, 0.9);
    // A short tail, as if off the street's walls.
    Svf lp;
    // The 20 ms attack and the 20 ms offset at which it is mixed hold the tail back, so the shot's
    // own edge stays sharp.
    Buf tail = shape(0.45, [&](double t) { return lp.low(rng.bipolar(), 1800) * 0.45 * decay(t, 0.4) * attack(t, 0.02); });
    mixAt(out, tail, 0.02, 1.0);
    drive(out, 2.5);
    return mono(std::move(out));
}

Raw buttonClick() {
    // A soft plastic tick with a short tonal body.
    Rng rng(106);
    Buf out = blank(0.14);
    mixAt(out, noiseBurst(0.012, rng, 2500, 11000, 0.004, 0.0003), 0, 0.5);
    Osc a, b;
    mixAt(out, shape(0.07, [&](double t) { return a.sine(1650) * decay(t, 0.025) * attack(t, 0.0008); }), 0, 0.6);
    // The lower tone enters 4 ms after the tick and sinks by about 14 Hz over its length. There is
    // no saturation at the end, which keeps the click soft.
    mixAt(out, shape(0.12, [&](double t) { return b.sine(560 - 120 * t) * decay(t, 0.06) * attack(t, 0.001); }), 0.004, 0.45);
    return mono(std::move(out));
}

Raw robotDeath() {
    Rng rng(107);
    Buf out = blank(2.6);
    Osc saw, sub;
    Svf lp;
    Buf whine = shape(1.7, [&](double t) {
        // Falls from 900 Hz towards 60 Hz, with 369 Hz reached after 0.45 s. The square below runs
        // an octave lower, and the filter closes along with the pitch.
        double hz = 60 + 840 * std::exp(-t / 0.45);
        double y = lp.low(saw.saw(hz) + 0.5 * sub.square(hz * 0.5), 400 + 3000 * std::exp(-t / 0.6));
        // Full level until 1.2 s, then a fall of 60 dB in 0.4 s, so the whine is nearly gone when
        // the collapse comes at 1.45 s.
        return y * attack(t, 0.01) * (t < 1.2 ? 1.0 : decay(t - 1.2, 0.4));
    });
    mixAt(out, whine, 0, 0.8);
    for (int i = 0; i < 30; ++i) {
        double at = rng.range(0.0, 1.3);
        mixAt(out, noiseBurst(0.015, rng, 3000, 12000, 0.006), at, 0.4);
    }
    // Collapse: heavy steel hitting the ground.
    mixAt(out, metalHit(1.0, 180, 0.9, rng, 0.6), 1.45, 0.9);
    mixAt(out, thump(0.6, 100, 35, 0.05, 0.4), 1.45, 1.0);
    mixAt(out, noiseBurst(0.6, rng, 100, 3000, 0.35), 1.45, 0.7);
    drive(out, 1.5);
    return mono(std::move(out));
}

Raw ignitionFailure() {
    // A starter cranking an engine that will not catch; the loop is two tries and a pause.
    Rng rng(108);
    const double loopLen = 2.4;
    Buf out = blank(loopLen);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The tries start at 0 and 1.05 s. The second cough ends near 2.03 s, which leaves about
        // 0.37 s of silence before the loop repeats; nothing crosses the seam, so the plain mix is
        // enough.
        double at = attempt * 1.05;
        // Created anew for each try, so both cranks start from the same phase and an empty filter.
        Osc motor, whine;
        Svf lp;
        Buf crank = shape(0.85, [&](double t) {
            double cycle = 0.5 + 0.5 * std::sin(kTwoPi * 5.5 * t); // compression strokes
            double body = lp.low(motor.saw(48 + 6 * cycle) + 0.3 * rng.bipolar(), 700);
            double env = attack(t, 0.04) * (t < 0.7 ? 1.0 : decay(t - 0.7, 0.12));
            // The stroke value drives level, motor pitch and whine together, so each compression
            // is heard as one effort.
            return (body * (0.35 + 0.65 * cycle) + 0.12 * whine.sine(320 + 40 * cycle)) * env;
        });
        mixAt(out, crank, at, 0.9);
        // A cough that dies.
        mixAt(out, noiseBurst(0.18, rng, 60, 900, 0.1), at + 0.8, 0.8);
    }
    return mono(std::move(out), true);
}

Raw carEngine() {
    // Idling four-cylinder: ~27 firing pulses a second; whole pulses per loop.
    Rng rng(109);
    const double loopLen = 2.0;
    const int pulses = 54;
    Buf out = blank(loopLen);
    for (int k = 0; k < pulses; ++k) {
        double at = k * loopLen / pulses;
        // Even pulses are 0.16 stronger than odd ones, which gives the idle its lope; with the
        // random part the level lies between 0.67 and 1.08. An even pulse count keeps the
        // alternation going across the seam.
        double v = 0.75 + 0.25 * rng.uniform() + (k % 2 ? -0.08 : 0.08);
        // Pulses are 37 ms apart and a thump lasts 90 ms, so neighbours overlap and the last one,
        // at about 1.96 s, runs over the end of the loop.
        mixWrapped(out, thump(0.09, 130, 60, 0.01, 0.06), at, v);
        mixWrapped(out, noiseBurst(0.05, rng, 80, 1200, 0.03), at, 0.35 * v);
    }
    Svf lp;
    Buf shaped = processLooped(out, [&](double x) { return lp.low(x, 1100); });
    drive(shaped, 1.3);
    return mono(std::move(shaped), true);
}

Raw carCrash() {
    Rng rng(110);
    Buf out = blank(2.4);
    mixAt(out, thump(0.8, 110, 35, 0.04, 0.5), 0, 1.2);
    mixAt(out, noiseBurst(0.7, rng, 60, 2500, 0.35, 0.002), 0, 1.0);
    // The gaps grow from 70 to 190 ms, so the crumpling slows down instead of ticking evenly.
    const double crunches[] = {0.0, 0.07, 0.19, 0.33, 0.52};
    for (double at : crunches) {
        mixAt(out, metalHit(0.9, rng.range(150, 320), 0.6, rng, 0.8), at, 0.5);
        mixAt(out, noiseBurst(0.12, rng, 900, 4500, 0.08), at, 0.6);
    }
    // Glass: a shower of short high pings.
    for (int i = 0; i < 90; ++i) {
        // The power pulls the pings forward: a draw of 0.5 lands at about 0.31 s, and the latest
        // start is 0.93 s.
        double at = 0.03 + 0.9 * std::pow(rng.uniform(), 1.7);
        Osc o(rng.uniform());
        double hz = rng.range(2800, 9000);
        double life = rng.range(0.03, 0.12);
        // The buffer is twice as long as the 60 dB decay, so a ping has faded by 120 dB when it is
        // cut off.
        mixAt(out, shape(life * 2, [&](double t) { return o.sine(hz) * decay(t, life); }), at, 0.18 * decay(at, 1.0));
    }
    mixAt(out, noiseBurst(0.5, rng, 5000, 14000, 0.25), 0.02, 0.35);
    drive(out, 1.8);
    return mono(std::move(out));
}

// A struck bell from three sines at uneven ratios. The upper two carry their own decay on top of
// the common one, so they vanish in about 0.29 and 0.17 of t60 and leave a pure tone ringing. One
// phase is shared by all three.
Buf bell(double hz, double seconds, double t60, double phase = 0) {
    Osc a(phase), b(phase), c(phase);
    return shape(seconds, [&](double t) {
        return (a.sine(hz) + 0.35 * b.sine(hz * 2.76) * decay(t, t60 * 0.4) + 0.15 * c.sine(hz * 5.4) * decay(t, t60 * 0.2)) *
               decay(t, t60) * attack(t, 0.002);
    });
}

Raw dialogueBox() {
    Buf out = blank(0.6);
    Osc pop;
    // The pop sweeps from 380 to 980 Hz under a half sine, so it starts and ends at zero without a
    // separate envelope.
    mixAt(out, shape(0.06, [&](double t) { return pop.sine(380 + 600 * t / 0.06) * std::sin(kPi * t / 0.06); }), 0, 0.6);
    mixAt(out, bell(midiHz(88), 0.5, 0.35), 0.03, 0.4);
    // Seven semitones above the first bell, about 1976 Hz over 1319 Hz. It ends at 0.59 s, just
    // inside the buffer.
    mixAt(out, bell(midiHz(95), 0.5, 0.4), 0.09, 0.35);
    return mono(std::move(out));
}

// Brass-like voice: saw stack whose filter opens with the note.
Buf brass(double hz, double hold, double release, double bright = 1.0) {
    Osc a, b, c, vib;
    Svf lp;
    return shape(hold + release, [&](double t) {
        // Vibrato grows in over the first 0.3 s, so short notes stay almost straight.
        double v = 1.0 + 0.004 * vib.sine(5.2) * std::min(t / 0.3, 1.0);
        // The second and third saws are 0.3 percent sharp and flat; their slow beating makes one
        // note sound like a section.
        double x = a.saw(hz * v) + 0.6 * b.saw(hz * v * 1.003) + 0.4 * c.saw(hz * v * 0.997);
        double env = adsr(t, 0.03, 0.15, 0.75, release, hold);
        // The cutoff follows the envelope from 1.5 to 6.5 times the pitch at full brightness, so
        // louder moments are also brighter and high notes keep the same colour as low ones.
        return lp.low(x, hz * (1.5 + 5.0 * bright * env), 0.9) * env;
    });
}

Raw levelComplete() {
    Rng rng(112);
    Buf out = blank(3.2);
    const int run[] = {67, 72, 76};
    // Steps of 0.13 s put the next beat at 0.39 s, where the chord, the bass, the drum and the
    // cymbal all land. Changing the step means moving that start as well.
    for (int i = 0; i < 3; ++i) mixAt(out, brass(midiHz(run[i]), 0.11, 0.08), 0.13 * i, 0.5);
    const int chord[] = {72, 76, 79, 84};
    for (int n : chord) mixAt(out, brass(midiHz(n), 1.5, 0.9), 0.39, 0.32);
    mixAt(out, brass(midiHz(48), 1.5, 0.9, 0.5), 0.39, 0.35);
    // Timpani and a cymbal to land the chord.
    mixAt(out, thump(1.0, 120, 98, 0.03, 0.8), 0.39, 0.7);
    mixAt(out, noiseBurst(2.0, rng, 5000, 15000, 1.6, 0.004), 0.39, 0.25);
    // Two passes over the same four bells, each three semitones above the last, the first starting
    // 0.11 s into the chord.
    for (int i = 0; i < 8; ++i) mixAt(out, bell(midiHz(96 + (i % 4) * 3), 0.6, 0.3), 0.5 + 0.09 * i, 0.08);
    Reverb rv(0.8, 0.3);
    // The dry sound is needed again for the sum, so the room works on a copy. Its tail stops with
    // the buffer: the chord ends at 2.79 s, which leaves about 0.4 s for ringing out.
    Buf wet = out;
    for (double& v : wet) v = rv.process(v);
    for (size_t i = 0; i < out.size(); ++i) out[i] += 0.25 * wet[i];
    return mono(std::move(out));
}

Raw levelFail() {
    Buf out = blank(2.9);
    // Four sagging trombone notes, the last one long and wobbling.
    const double notes[] = {67, 66, 65, 64};
    const double starts[] = {0.0, 0.5, 1.0, 1.5};
    for (int i = 0; i < 4; ++i) {
        double hold = i == 3 ? 1.0 : 0.38;
        Osc a, b, wob;
        Svf lp;
        // Played an octave below the listed notes: 67 becomes 55, or 196 Hz.
        double hz = midiHz(notes[i] - 12);
        Buf note = shape(hold + 0.3, [&](double t) {
            // The first three notes sag by 1 percent per second; the last swings by up to 2
            // percent six times a second, growing in over 0.3 s.
            double bend = i == 3 ? (1.0 + 0.02 * wob.sine(6.0) * std::min(t / 0.3, 1.0)) : 1.0 - 0.01 * t;
            double env = adsr(t, 0.04, 0.1, 0.8, 0.25, hold);
            // The filter opens with the envelope and peaks in the middle of the hold, at 2060 Hz
            // for the sustain level of 0.8, which gives the "wah".
            double wah = 300 + 2200 * env * (0.6 + 0.4 * std::sin(kPi * std::min(t / hold, 1.0)));
            return lp.low(a.saw(hz * bend) + 0.5 * b.square(hz * bend * 0.5), wah, 1.6) * env;
        });
        // Notes start 0.5 s apart but sound for 0.63 s, so the release of one runs under the start
        // of the next.
        mixAt(out, note, starts[i], 0.6);
    }
    Reverb rv(0.75, 0.4);
    Buf wet = out;
    for (double& v : wet) v = rv.process(v);
    for (size_t i = 0; i < out.size(); ++i) out[i] += 0.2 * wet[i];
    return mono(std::move(out));
}

Raw ouch() {
    Rng rng(114);
    // The pitch climbs from 290 to 381 Hz in 70 ms, and the second branch starts from the same 381
    // Hz, so there is no step. It then falls by 165 Hz until 0.47 s. A change to one branch has to
    // be matched in the other.
    Buf out = voice(
        0.55,
        [](double t) { return t < 0.07 ? 290 + 1300 * t : 381 - 300 * std::min((t - 0.07) / 0.4, 1.0) * 0.55; },
        [](double t) {
            double u = std::clamp((t - 0.05) / 0.3, 0.0, 1.0); // "a" gliding to "u": o-w
            return std::array<double, 3>{800 - 420 * u, 1250 - 520 * u, 2600 - 300 * u};
        },
        [](double t) { return attack(t, 0.015) * (t < 0.3 ? 1.0 : decay(t - 0.3, 0.2)); }, rng, 0.12);
    return mono(std::move(out));
}

Raw flyTakeOff() {
    Rng rng(115);
    Buf out = blank(2.0);
    mixAt(out, thump(0.6, 90, 40, 0.08, 0.45), 0, 0.8);
    Svf band, low;
    Osc tone, tone2;
    Svf tlp;
    Buf jet = shape(2.0, [&](double t) {
        double rise = std::min(t / 1.1, 1.0);
        // Squaring the rise keeps the sweep low at first: halfway up the centre is 1000 Hz,
        // against 3100 Hz at the top. The tone below climbs evenly.
        double centre = 300 + 2800 * rise * rise;
        double n = rng.bipolar();
        double y = band.band(n, centre, 1.2) * 1.7 + low.low(n, 120) * 0.6;
        double hz = 140 + 520 * rise;
        y += 0.25 * tlp.low(tone.saw(hz) + 0.5 * tone2.saw(hz * 1.5), 2500);
        // The slow 0.3 s attack lets the opening thump stand alone before the jet swells over it.
        double env = attack(t, 0.3) * (t < 1.2 ? 1.0 : decay(t - 1.2, 0.7));
        return y * env;
    });
    mixAt(out, jet, 0, 1.0);
    drive(out, 1.4);
    return mono(std::move(out));
}

Raw coin() {
    // Two bright bell notes, the first ringing on under the second, and a shimmer of sparkles.
    Rng rng(116);
    Buf out = blank(0.9);
    auto note = [&](double hz, double seconds, double t60) {
        // New oscillators for each note, so both begin at the same phase. The inner lambda holds
        // them by reference, which works because shape() is finished before they go out of scope.
        Osc a, b, c;
        return shape(seconds, [&, hz, t60](double t) {
            const double tone = a.sine(hz) + 0.3 * b.triangle(hz * 2.0) * decay(t, t60 * 0.5) + 0.12 * c.sine(hz * 3.0) * decay(t, t60 * 0.25);
            return tone * decay(t, t60) * attack(t, 0.003);
        });
    };
    mixAt(out, note(987.77, 0.5, 0.25), 0, 0.45);
    // Enters 75 ms after the first note, which still has more than 0.4 s to run.
    mixAt(out, note(1318.51, 0.8, 0.55), 0.075, 0.55);
    for (int i = 0; i < 14; ++i) {
        // Sparkles start between 0.08 and 0.53 s, denser at the beginning, and their gain falls
        // with the start time.
        const double at = 0.08 + 0.45 * std::pow(rng.uniform(), 1.3);
        const double hz = rng.range(4500, 9500);
        Osc o(rng.uniform());
        mixAt(out, shape(0.08, [&](double t) { return o.sine(hz) * decay(t, 0.04) * attack(t, 0.002); }), at, 0.06 * decay(at, 0.6));
    }
    return mono(std::move(out));
}

Raw stamp() {
    // A rubber stamp slammed on paper on a wooden desk.
    Rng rng(117);
    Buf out = blank(0.5);
    mixAt(out, thump(0.35, 150, 55, 0.02, 0.18), 0, 1.0);
    mixAt(out, noiseBurst(0.1, rng, 500, 3500, 0.04, 0.0005), 0, 0.75);
    mixAt(out, noiseBurst(0.03, rng, 2500, 9000, 0.01, 0.0003), 0.001, 0.3); // paper slap
    Osc wood, wood2;
    // The two tones are about 2.6 apart in ratio, which is no harmonic, so they sound like a knock
    // and not like a note.
    mixAt(out, shape(0.25, [&](double t) { return (wood.sine(235) + 0.4 * wood2.sine(612)) * decay(t, 0.12); }), 0.002, 0.35);
    Buf wet = out;
    // Low feedback and strong damping make a small dull room whose echoes die quickly.
    Reverb room(0.6, 0.5);
    for (double& v : wet) v = room.process(v);
    for (size_t i = 0; i < out.size(); ++i) out[i] += 0.25 * wet[i];
    return mono(std::move(out));
}

Raw warningBeep() {
    // Two beeps a second, looping until the warning is switched off.
    Buf out = blank(1.0);
    for (int k = 0; k < 2; ++k) {
        Osc a, b;
        Svf lp;
        Buf beep = shape(0.2, [&](double t) {
            // The smallest of the three ramps wins: up in 6 ms, flat at 1, down over the 10 ms
            // before 0.18 s. At 0.175 s it is 0.5; beyond 0.18 s it turns negative and the max()
            // below makes it silence.
            double gate = std::min({t / 0.006, 1.0, (0.18 - t) / 0.01});
            return lp.low(a.triangle(960) + 0.3 * b.square(960), 4000) * std::max(gate, 0.0);
        });
        // Starts at 0 and 0.5 s in a 1 s loop keep the beat even across the seam, which falls in
        // silence.
        mixAt(out, beep, 0.5 * k, 0.8);
    }
    return mono(std::move(out), true);
}

Raw robotOff() {
    Rng rng(119);
    Buf out = blank(1.8);
    mixAt(out, noiseBurst(0.02, rng, 800, 8000, 0.008), 0, 0.6); // relay
    Osc a, b, hum;
    Svf lp;
    Buf down = shape(1.75, [&](double t) {
        // Runs down from 600 Hz towards 30 Hz while the filter closes at nearly the same pace, so
        // pitch and brightness die together.
        double hz = 30 + 570 * std::exp(-t / 0.38);
        double y = lp.low(a.saw(hz) + b.sine(hz * 0.5), 200 + 4000 * std::exp(-t / 0.4));
        return (y + 0.3 * hum.sine(100) * decay(t, 0.6)) * attack(t, 0.005) * (t < 1.2 ? 1.0 : decay(t - 1.2, 0.35));
    });
    mixAt(out, down, 0.01, 0.9);
    return mono(std::move(out));
}

Raw spark() {
    // Arcing electricity: clustered crackles over a mains buzz, as a loop.
    Rng rng(120);
    const double loopLen = 1.5;
    Buf out = blank(loopLen);
    double at = 0;
    while (at < loopLen) {
        // Gives 3 to 11 crackles, since the cast drops the fraction of a value below 9.
        int burst = 3 + static_cast<int>(rng.uniform() * 9);
        for (int i = 0; i < burst; ++i) {
            double g = rng.range(0.3, 1.0);
            mixWrapped(out, noiseBurst(0.012, rng, 2500, 14000, rng.range(0.002, 0.008), 0.0002), at, g);
            // The time moves on inside the burst without a check against the loop's end, so a
            // burst begun near 1.5 s runs past it and must be wrapped.
            at += rng.range(0.003, 0.018);
        }
        at += rng.range(0.05, 0.22);
    }
    Osc buzz, buzz2;
    // Over 1.5 s the tones make 150 and 300 whole cycles, so they end in the phase they started
    // in.
    Buf hum = shape(loopLen, [&](double) { return buzz.saw(100) * 0.5 + buzz2.square(200) * 0.2; });
    Svf lp;
    hum = processLooped(hum, [&](double x) { return lp.low(x, 1500); });
    mixWrapped(out, hum, 0, 0.12);
    return mono(std::move(out), true);
}

Raw claimReward() {
    Rng rng(121);
    Buf out = blank(2.0);
    Svf band;
    mixAt(out, shape(0.5, [&](double t) { return band.band(rng.bipolar(), 800 + 5000 * t / 0.5, 1.5) * std::sin(kPi * t / 0.5); }), 0, 0.3);
    const int arp[] = {84, 88, 91, 96, 100};
    // The last and highest note rings twice as long as the others, which makes it the goal of the
    // run.
    for (int i = 0; i < 5; ++i) mixAt(out, bell(midiHz(arp[i]), 1.3, i == 4 ? 1.0 : 0.5), 0.06 + 0.08 * i, 0.35);
    for (int i = 0; i < 24; ++i) {
        double t0 = rng.range(0.4, 1.4);
        mixAt(out, bell(rng.range(4000, 9000), 0.2, 0.08, rng.uniform()), t0, 0.06);
    }
    Reverb rv(0.82, 0.2);
    Buf wet = out;
    for (double& v : wet) v = rv.process(v);
    for (size_t i = 0; i < out.size(); ++i) out[i] += 0.3 * wet[i];
    return mono(std::move(out));
}

Raw scroll() {
    // A prize wheel slowing down: ticks further and further apart.
    Rng rng(122);
    Buf out = blank(1.0);
    double at = 0, gap = 0.035;
    // Gaps grow by 16 percent from 35 ms, which gives 11 ticks, the last at about 0.75 s; the rest
    // of the buffer is the wheel at rest.
    while (at < 0.9) {
        Osc o;
        mixAt(out, noiseBurst(0.006, rng, 3000, 12000, 0.002, 0.0001), at, 0.4);
        mixAt(out, shape(0.03, [&](double t) { return o.sine(2400) * decay(t, 0.012); }), at, 0.5);
        at += gap;
        gap *= 1.16;
    }
    return mono(std::move(out));
}

Raw metal() {
    Rng rng(123);
    Buf out = metalHit(1.6, 420, 1.3, rng);
    return mono(std::move(out));
}

Raw cameraShutter() {
    Rng rng(124);
    Buf out = blank(0.35);
    // Noise, tick and body of one click share a start and scale with g, so the second click is the
    // same sound at 0.8 of the level.
    auto click = [&](double at, double g) {
        mixAt(out, noiseBurst(0.025, rng, 1500, 12000, 0.009, 0.0002), at, g);
        Osc o, body;
        mixAt(out, shape(0.03, [&](double t) { return o.sine(3200) * decay(t, 0.01); }), at, 0.4 * g);
        mixAt(out, shape(0.06, [&](double t) { return body.sine(900) * decay(t, 0.025) * attack(t, 0.0005); }), at, 0.3 * g);
    };
    click(0, 1.0);
    // The curtain and mirror travelling between the two clicks.
    Svf band;
    // Lasts from 15 to 115 ms and fades to nothing just before the second click at 120 ms.
    mixAt(out, shape(0.1, [&](double t) { return band.band(rng.bipolar(), 4200, 2.0) * std::sin(kPi * t / 0.1); }), 0.015, 0.25);
    click(0.12, 0.8);
    return mono(std::move(out));
}

Raw hitBody() {
    Rng rng(125);
    Buf out = blank(0.3);
    mixAt(out, thump(0.3, 130, 70, 0.015, 0.18), 0, 1.0);
    mixAt(out, noiseBurst(0.28, rng, 100, 1400, 0.14), 0, 0.9);
    mixAt(out, noiseBurst(0.05, rng, 1500, 6000, 0.025), 0, 0.45);
    drive(out, 3.0);
    return mono(std::move(out));
}

Raw hitMetal() {
    Rng rng(126);
    Buf out = blank(0.7);
    mixAt(out, noiseBurst(0.03, rng, 2000, 12000, 0.01, 0.0002), 0, 0.7);
    mixAt(out, metalHit(0.6, 1250, 0.35, rng), 0, 0.5);
    // Ricochet whine.
    Osc o;
    // The pitch drops evenly from 3400 to 1500 Hz; the half sine lets the whine swell out of the
    // hit instead of adding a second edge.
    mixAt(out, shape(0.45, [&](double t) { return o.sine(3400 - 1900 * t / 0.45) * std::sin(kPi * t / 0.45) * decay(t, 0.5); }), 0.02, 0.35);
    drive(out, 2.2);
    return mono(std::move(out));
}

// The robot changing shape, about 1.2 s: servos whining up, plates clanking into place, air
// hissing out of the pistons and a heavy final lock at 1.0 s.
Raw transform() {
    Rng rng(133);
    Buf out = blank(1.5);
    // Two servos, one gliding up and one down, each with a motor's buzz.
    auto servo = [&](double from, double to, double seconds) {
        Osc a, b, vib;
        Svf bp;
        return shape(seconds, [&, from, to, seconds](double t) {
            const double u = t / seconds;
            // The cubic starts and stops the glide gently, as a motor would: from 260 to 820 Hz it
            // passes 540 Hz at half time.
            const double hz = (from + (to - from) * u * u * (3 - 2 * u)) * (1.0 + 0.01 * vib.sine(31));
            const double x = bp.band(a.saw(hz) + 0.6 * b.square(hz * 0.5), hz * 2.2, 2.0) * 1.5;
            // The power widens the top of the half sine, so a tenth of the way in the level is
            // already about half. The min() keeps the sine from going negative, where this power
            // would give NaN.
            return x * std::pow(std::sin(kPi * std::min(u, 1.0)), 0.6);
        });
    };
    mixAt(out, servo(260, 820, 0.75), 0.0, 0.45);
    // Overlaps the first servo from 0.4 to 0.75 s and stops at 1.0 s, exactly where the final lock
    // falls.
    mixAt(out, servo(700, 380, 0.6), 0.4, 0.3);
    // Plates clanking into place.
    const double clanks[][2] = {{0.12, 520}, {0.33, 760}, {0.5, 430}, {0.71, 900}, {0.86, 610}};
    // Each pair is a start in seconds and a pitch in Hz; the pitch varies by up to 5 percent, the
    // time does not.
    for (const auto& c : clanks) {
        mixAt(out, metalHit(0.35, c[1] * rng.range(0.95, 1.05), 0.22, rng, 0.7), c[0], 0.45);
        mixAt(out, thump(0.12, 190, 90, 0.01, 0.06), c[0], 0.35);
    }
    // Pistons venting.
    Svf hp, lp;
    Buf hiss = shape(0.45, [&](double t) {
        return lp.low(hp.high(rng.bipolar(), 3500), 11000) * attack(t, 0.01) * decay(t, 0.3);
    });
    mixAt(out, hiss, 0.72, 0.35);
    // The final lock: a heavy clunk, a latch and the body settling.
    mixAt(out, thump(0.4, 140, 45, 0.02, 0.25), 1.0, 1.1);
    mixAt(out, metalHit(0.45, 300, 0.35, rng, 0.6), 1.0, 0.6);
    mixAt(out, noiseBurst(0.02, rng, 2500, 10000, 0.006, 0.0002), 1.01, 0.6);
    drive(out, 1.3);
    return mono(std::move(out));
}

Raw jetEngine() {
    // A jet passing: turbine whine over the roar of the exhaust, as a loop; whole cycles of
    // every tone per loop so the seam does not click.
    Rng rng(134);
    const double loopLen = 2.0;
    Osc t1, t2, t3, wob;
    Svf roarLow, roarBand, whineBand;
    Buf out = shape(loopLen, [&](double) {
        const double n = rng.bipolar();
        const double roar = roarLow.low(n, 500, 0.7) * 1.6 + roarBand.band(n, 1400, 0.8) * 0.5;
        // The wobble makes two full turns in the loop and averages out to 1, so the tones still
        // complete 2200, 3300 and 4400 cycles.
        const double w = 1.0 + 0.004 * wob.sine(1.0);
        const double whine = whineBand.band(t1.saw(1100 * w) + 0.6 * t2.saw(1650 * w) + 0.3 * t3.square(2200 * w), 1900, 3.0);
        return roar + 0.35 * whine;
    });
    out = processLooped(out, [](double x) { return x; });
    return mono(std::move(out), true);
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. It holds the functions themselves; listing an effect does not render it.
const std::vector<Recipe>& effectRecipes() {
    static const std::vector<Recipe> list = {
        {"rocket_fire", rocketFire, "weapon"},
        {"mini_gun_fire", miniGunFire, "weapon"},
        {"mini_gun_spin_up", miniGunSpinUp, "robot"},
        {"mini_gun_spin_down", miniGunSpinDown, "world"},
        {"blast", blast, "explosion"},
        {"enemy_die", enemyDie, "enemy"},
        {"enemy_fire", enemyFire, "enemy"},
        {"button_click", buttonClick, "ui"},
        {"robot_death", robotDeath, "robot"},
        {"ignition_failure", ignitionFailure, "world"},
        {"car_engine", carEngine, "world"},
        {"car_crash", carCrash, "explosion"},
        {"dialogue_box", dialogueBox, "jingle"},
        {"level_complete", levelComplete, "jingle"},
        {"level_fail", levelFail, "jingle"},
        {"ouch", ouch, "enemy"},
        {"fly_take_off", flyTakeOff, "robot"},
        {"coin", coin, "jingle"},
        {"stamp", stamp, "ui"},
        {"warning_beep", warningBeep, "alert"},
        {"robot_off", robotOff, "robot"},
        {"spark", spark, "world"},
        {"claim_reward", claimReward, "jingle"},
        {"scroll", scroll, "ui"},
        {"metal", metal, "impact"},
        {"camera_shutter", cameraShutter, "ui"},
        {"hit_body", hitBody, "impact"},
        {"hit_metal", hitMetal, "impact"},
        {"transform", transform, "robot"},
        {"jet_engine", jetEngine, "world"},
    };
    return list;
}

} // namespace iw::synth
